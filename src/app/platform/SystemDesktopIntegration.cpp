#include "platform/SystemDesktopIntegration.h"

#include "platform/WebLink.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QUrl>

namespace vt {

bool SystemDesktopIntegration::openWebLink(const QString& url) {
    const auto checked = WebLink::checked(url);
    if (!checked) return false;
    return QDesktopServices::openUrl(*checked);
}

namespace {

void openContainingFolder(const std::filesystem::path& item) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(item.parent_path().string())));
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
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [done](const QStringList& files) {
        std::vector<std::filesystem::path> paths;
        for (const auto& file : files) paths.emplace_back(file.toStdString());
        done(std::move(paths));
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done] { done({}); });
    dialog->open();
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
