/*
 * Shows the sidebar's update offer in one of two forms, chosen once in the constructor. The
 * compact form is a single symbol button that launches the install itself and follows the model's
 * update phase. The full form stacks a heading, a clamped version line and an UpdateButton inside
 * a Card, and leaves the install to that button. Both forms read their texts from the release
 * first, because the full form finally moves it into the UpdateButton.
 */
#include "shell/UpdateNotice.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "shell/UpdateButton.h"
#include "shell/UpdatePresenter.h"
#include "shell/UpdateStrings.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/Card.h"
#include "theme/ClampedLabel.h"
#include "theme/Fonts.h"
#include "theme/SymbolIcon.h"
#include "theme/Symbols.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

// The compact form: a 44 x 36 symbol cell on the soft yellow.
class UpdateNotice::CompactButton final : public QAbstractButton {
public:
    CompactButton(AppModel& model, QWidget* parent) : QAbstractButton(parent), model_(model) {
        setFixedSize(44, 36);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // An install can also be started elsewhere, such as from an UpdateButton in the tray
        // panel, so the look follows the model's signal and not this button's own click.
        connect(&model_, &AppModel::updatePhaseChanged, this, &CompactButton::present);
        connect(this, &QAbstractButton::clicked, this, [this] { launch(model_.installUpdate()); });
        // Sets the symbol before the first paint, and picks up an update that was already running
        // when this button was made.
        present();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        BrandPainter::fill(painter, QRectF(rect()), BrandPainter::cornerRadius, Brand::yellowSoft.color());
        Symbols::draw(painter, QRectF(rect()), property("symbol").toString(), 17, Brand::ink.color());
        FocusRing::paintIfFocused(painter, this, QRectF(rect()), BrandPainter::cornerRadius);
    }

private:
    void present() {
        const bool busy = model_.updatePhase().has_value();
        setProperty("symbol", busy ? UpdateStrings::busySymbol : UpdateStrings::availableSymbol);
        // Disabled while any phase is set, so a second click cannot launch another install.
        setEnabled(!busy);
        // Changing a dynamic property does not repaint the widget by itself.
        update();
    }
    AppModel& model_;
};

UpdateNotice::UpdateNotice(AppModel& model, ReleaseInfo update, bool compact, QWidget* parent)
    : QWidget(parent), compact_(compact), versionText_(UpdatePresenter::versionLine(update)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (compact_) {
        compactButton_ = new CompactButton(model, this);
        compactButton_->setToolTip(UpdatePresenter::compactHelp(update));
        compactButton_->setAccessibleName(UpdatePresenter::accessibleName(update));
        outer->addWidget(compactButton_, 0, Qt::AlignHCenter);
        // updateButton_ stays nullptr in this form.
        return;
    }
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(5);
    headingRow->addWidget(new SymbolIcon(UpdateStrings::availableSymbol, 12.5, Brand::ink, content));
    headingRow->addWidget(new BrandLabel(UpdateStrings::updateAvailable, 12.5, Fonts::semibold, Brand::ink, content));
    headingRow->addStretch();
    stack->addLayout(headingRow);
    // At most three lines: the rest of long notes is cut with "…".
    auto* version = new ClampedLabel(11.5, QFont::Normal, Brand::mutedText, 3, content);
    version->setObjectName(QStringLiteral("versionLine"));
    version->setAlignment(Qt::AlignLeft);
    version->setText(versionText_);
    stack->addWidget(version);
    // Must be the last use of update, which is moved from here; versionText_ was already built in
    // the initializer list.
    updateButton_ = new UpdateButton(model, std::move(update), content);
    stack->addWidget(updateButton_);
    outer->addWidget(new Card(content, 10, true, this));
}

QString UpdateNotice::versionText() const {
    return versionText_;
}

}  // namespace vt
