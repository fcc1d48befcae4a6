#pragma once

#include "platform/DesktopIntegration.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <vector>

namespace vt::test {

// The desktop as the pages see it, recording what they ask of it instead of
// doing it; installed for as long as it lives. The file chooser answers at
// once with `chosen`.
class RecordingDesktop final : public DesktopIntegration {
public:
    RecordingDesktop() { DesktopIntegration::setInstance(this); }
    ~RecordingDesktop() override { DesktopIntegration::setInstance(nullptr); }
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;

    bool openWebLink(const QString& url) override {
        opened.push_back(url);
        return true;
    }
    void showInFolder(const std::vector<std::filesystem::path>& items) override { shown.push_back(items); }
    void chooseFiles(QWidget*, const QString& title, const QStringList& filters,
                     std::function<void(std::vector<std::filesystem::path>)> done) override {
        chooserTitle = title;
        chooserFilters = filters;
        done(chosen);
    }
    void copyText(const QString& text) override { copied.push_back(text); }

    std::vector<QString> opened;
    std::vector<std::vector<std::filesystem::path>> shown;
    std::vector<QString> copied;
    std::vector<std::filesystem::path> chosen;
    QString chooserTitle;
    QStringList chooserFilters;
};

}  // namespace vt::test
