/*
 * Keeps at most one message box in step with the model's update-required message. A change of the
 * message runs present(), which opens the box, rewords it or takes it down; the user's answer runs
 * dismissed(), which clears the message and so signals back into present(). The two paths are kept
 * apart by disconnecting the box or by resetting box_ first.
 */
#include "shell/UpdateRequiredAlert.h"

#include "model/AppModel.h"
#include "platform/DesktopIntegration.h"
#include "shell/MainWindowStrings.h"
#include "theme/Fonts.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace vt {

UpdateRequiredAlert::UpdateRequiredAlert(AppModel& model, QWidget* window)
    : QObject(window), model_(model), window_(window) {
    connect(&model_, &AppModel::updateRequiredChanged, this, &UpdateRequiredAlert::present);
    // Covers a message that was set before the connection was made.
    present();
}

// Strips every trailing slash first, so the joined address is the same whether the origin ends in
// none, one or two.
QString UpdateRequiredAlert::downloadAddress(const std::string& origin) {
    QString base = QString::fromStdString(origin);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + MainWindowStrings::downloadPath;
}

void UpdateRequiredAlert::present() {
    const auto& message = model_.updateRequired();
    if (!message) {
        if (box_) {
            // Without this, close() would emit finished and run dismissed() as if the user had
            // answered.
            box_->disconnect(this);
            box_->close();
            box_->deleteLater();
        }
        return;
    }
    if (box_) {
        showWords(*message);  // a newer refusal replaces the words in place
        return;
    }
    box_ = new QMessageBox(window_);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->setWindowModality(Qt::WindowModal);
    box_->setIcon(QMessageBox::Warning);
    box_->setWindowTitle(MainWindowStrings::updateRequiredTitle);
    // The title heads the body too: desktops that attach a modal dialog to
    // its window often draw it without a title bar.
    box_->setTextFormat(Qt::PlainText);
    box_->setText(MainWindowStrings::updateRequiredTitle);
    // The label is found by the object name Qt gives it; if there is none, the title just keeps
    // its default font.
    if (auto* title = box_->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        title->setFont(Fonts::font(13, Fonts::semibold));
    showWords(*message);
    QPushButton* download = box_->addButton(MainWindowStrings::downloadLatest, QMessageBox::AcceptRole);
    QPushButton* later = box_->addButton(MainWindowStrings::later, QMessageBox::RejectRole);
    box_->setDefaultButton(download);
    box_->setEscapeButton(later);
    // Escape and closing the box count as "later", since only the download button compares equal
    // here.
    connect(box_, &QMessageBox::finished, this, [this, download] {
        dismissed(box_ && box_->clickedButton() == download);
    });
    box_->open();
}

// The service's own words under the title, as plain text whatever they contain.
void UpdateRequiredAlert::showWords(const QString& message) {
    // Set before the lookup below, because QMessageBox creates this label only once it has
    // informative text.
    box_->setInformativeText(message);
    if (auto* words = box_->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        words->setTextFormat(Qt::PlainText);
}

void UpdateRequiredAlert::dismissed(bool download) {
    if (download) DesktopIntegration::instance().openWebLink(downloadAddress(model_.setup().serviceOrigin));
    // Reset before the message is cleared: the change signal re-enters present(), which must not
    // find the box that is just closing.
    box_ = nullptr;
    if (model_.updateRequired()) model_.setUpdateRequired(std::nullopt);
}

}  // namespace vt
