#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <vector>

class QWidget;

namespace vt {

// What the screens ask of the desktop: web links, the file manager, the file
// chooser and the clipboard. Tests install a recording fake with setInstance.
class DesktopIntegration {
public:
    virtual ~DesktopIntegration() = default;

    // Opens an http or https address that has a host in the browser, without
    // waiting for the browser; refuses (returns false, opens nothing) for any
    // other address.
    virtual bool openWebLink(const QString& url) = 0;
    // As openWebLink, and `failed` runs later, on the GUI thread, when the
    // desktop has nothing to open the address with.
    virtual bool openWebLinkOrReport(const QString& url, std::function<void()> failed);
    // Shows the items selected in the file manager (org.freedesktop.FileManager1
    // ShowItems), else opens the folder that holds the first one.
    virtual void showInFolder(const std::vector<std::filesystem::path>& items) = 0;
    // The file chooser (files only: folders arrive by drag and drop). `done`
    // gets the chosen files, or nothing when the user cancelled.
    virtual void chooseFiles(QWidget* parent, const QString& title, const QStringList& nameFilters,
                             std::function<void(std::vector<std::filesystem::path>)> done) = 0;
    virtual void copyText(const QString& text) = 0;

    // The process's integration (the system one unless a test replaced it).
    static DesktopIntegration& instance();
    // Replaces the integration (tests); nullptr restores the system one.
    static void setInstance(DesktopIntegration* integration);
};

}  // namespace vt
