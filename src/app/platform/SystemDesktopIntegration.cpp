#include "platform/SystemDesktopIntegration.h"

#include "platform/WebLink.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QUrl>

namespace vt {

bool SystemDesktopIntegration::openWebLink(const QString& url) {
    const auto checked = WebLink::checked(url);
    if (!checked) return false;
    return QDesktopServices::openUrl(*checked);
}

void SystemDesktopIntegration::showInFolder(const std::vector<std::filesystem::path>& items) {
    if (items.empty()) return;
    const auto folder = items.front().parent_path();
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

void SystemDesktopIntegration::chooseFiles(QWidget* parent, const QString& title, const QStringList& nameFilters,
                                           std::function<void(std::vector<std::filesystem::path>)> done) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(nameFilters);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [done](const QStringList& files) {
        std::vector<std::filesystem::path> paths;
        for (const auto& file : files) paths.emplace_back(file.toStdString());
        done(std::move(paths));
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done] { done({}); });
    dialog->open();
}

void SystemDesktopIntegration::copyText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

}  // namespace vt
