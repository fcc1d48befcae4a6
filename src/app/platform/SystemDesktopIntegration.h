#pragma once

#include "platform/DesktopIntegration.h"

namespace vt {

// The desktop's own services: the browser, the file manager over D-Bus, the
// file chooser and the clipboard.
class SystemDesktopIntegration final : public DesktopIntegration {
public:
    bool openWebLink(const QString& url) override;
    bool openWebLinkOrReport(const QString& url, std::function<void()> failed) override;
    void showInFolder(const std::vector<std::filesystem::path>& items) override;
    void chooseFiles(QWidget* parent, const QString& title, const QStringList& nameFilters,
                     std::function<void(std::vector<std::filesystem::path>)> done) override;
    void copyText(const QString& text) override;

    // Where the file chooser opens: the user's download folder (exports land
    // there), else home; never the folder the program was started from.
    static QString chooserFolder();

private:
    static void takeBackActivation(QWidget* dialog, QWidget* owner);
};

}  // namespace vt
