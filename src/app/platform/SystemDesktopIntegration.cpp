#include "platform/SystemDesktopIntegration.h"

#include "platform/UrlOpener.h"
#include "platform/WebLink.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace vt {

bool SystemDesktopIntegration::openWebLink(const QString& url) {
    return openWebLinkOrReport(url, {});
}

bool SystemDesktopIntegration::openWebLinkOrReport(const QString& url, std::function<void()> failed) {
    const auto checked = WebLink::checked(url);
    if (!checked) return false;
    UrlOpener::open(*checked, std::move(failed));
    return true;
}

namespace {

void openContainingFolder(const std::filesystem::path& item) {
    UrlOpener::open(QUrl::fromLocalFile(QString::fromStdString(item.parent_path().string())));
}

}  // namespace

// The file manager's own "show these items" call, asynchronous so that a
// desktop without a file-manager service (or one that never answers) costs
// the GUI thread nothing; any failure falls back to opening the folder.
void SystemDesktopIntegration::showInFolder(const std::vector<std::filesystem::path>& items) {
    if (items.empty()) return;
    const std::filesystem::path first = items.front();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(first);
        return;
    }
    QStringList uris;
    for (const auto& item : items) uris << QUrl::fromLocalFile(QString::fromStdString(item.string())).toString();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    constexpr int timeoutMs = 2000;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [first](QDBusPendingCallWatcher* done) {
        if (QDBusPendingReply<> reply = *done; reply.isError()) openContainingFolder(first);
        done->deleteLater();
    });
}

void SystemDesktopIntegration::chooseFiles(QWidget* parent, const QString& title, const QStringList& nameFilters,
                                           std::function<void(std::vector<std::filesystem::path>)> done) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(nameFilters);
    dialog->setDirectory(chooserFolder());
    // The files are noted while the dialog is still up, and handed on once
    // it has closed and its window has the activation back.
    auto chosen = std::make_shared<std::vector<std::filesystem::path>>();
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [chosen](const QStringList& files) {
        chosen->clear();
        for (const auto& file : files) chosen->emplace_back(file.toStdString());
    });
    const QPointer<QWidget> owner = parent ? parent->window() : nullptr;
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, owner, chosen, done](int result) {
        takeBackActivation(dialog, owner);
        done(result == QDialog::Accepted ? std::move(*chosen) : std::vector<std::filesystem::path>{});
    });
    dialog->open();
}

// A closing dialog leaves the activation to the window system, and Qt's
// widgets can miss it being handed back: while a popup is open (the name
// field's completer, when a typed path is taken with Return) the widgets
// ignore the window system's activation of the window under the dialog,
// and destroying the dialog then leaves them no active window at all. The
// window is active to the window system (shortcuts work), but no control
// has the focus, Tab moves nothing and assistive technology sees an
// inactive frame. So the dialog's popups close first, then the window asks
// for the activation (nothing else hands it back without a window manager)
// or takes what the window system already gave it.
void SystemDesktopIntegration::takeBackActivation(QWidget* dialog, QWidget* owner) {
    // The dialog was modal: a popup still open is its own (the completer's
    // has no parent to tell by).
    for (int guard = 0; guard < 8; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        popup->close();
    }
    if (!owner || !owner->isVisible()) return;
    if (const QWidget* active = QApplication::activeWindow(); active && active != dialog && active->isVisible()) return;
    if (owner->windowHandle() && QGuiApplication::focusWindow() == owner->windowHandle())
        QApplication::setActiveWindow(owner);
    else
        owner->activateWindow();
}

QString SystemDesktopIntegration::chooserFolder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) return downloads;
    return QDir::homePath();
}

void SystemDesktopIntegration::copyText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

}  // namespace vt
