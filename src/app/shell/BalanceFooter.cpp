/*
 * Shows the account balance at the foot of the sidebar and turns a press into a switch to the
 * dashboard. The constructor builds the amount, the bar and the caption once and puts them in a
 * card; present() then only changes their values or hides the whole widget. Nothing here connects
 * to a model signal, so present() has to be called again whenever the summary or the display
 * currency changes. Mouse and keyboard take separate paths that both end in model_.setSection().
 */
#include "shell/BalanceFooter.h"

#include "model/AppModel.h"
#include "shell/SidebarPresenter.h"
#include "shell/SidebarStrings.h"
#include "theme/Accessibility.h"
#include "theme/AmountLabel.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/BrandPainter.h"
#include "theme/Card.h"
#include "theme/Eyebrow.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/PayoutBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

BalanceFooter::BalanceFooter(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setToolTip(SidebarStrings::openDashboard);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    Accessibility::setPressable(this, QAccessible::Button);
    Accessibility::setCombined(this, QAccessible::Button);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(new Eyebrow(SidebarStrings::balance, content));
    balance_ = new AmountLabel(QString(), 22, Fonts::heavy, Brand::ink, content);
    stack->addWidget(balance_);
    bar_ = new PayoutBar(0, 8, content);
    stack->addWidget(bar_);
    caption_ = new BrandLabel(QString(), 11.5, QFont::Normal, Brand::mutedText, content);
    caption_->setWordWrap(true);
    stack->addWidget(caption_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    card_ = new Card(content, 12, false, this);
    outer->addWidget(card_);
    // Last, because present() writes through balance_, bar_ and caption_, which have no value
    // before the lines above.
    present();
}

// Without a summary the widget hides and returns early, so the labels and the bar keep their
// former values until the next summary overwrites them.
void BalanceFooter::present() {
    const auto& summary = model_.summary();
    setVisible(summary.has_value());
    if (!summary) return;
    const DisplayCurrency display = model_.display();
    balance_->setText(SidebarPresenter::balanceText(*summary, display));
    bar_->setFraction(SidebarPresenter::balanceFraction(*summary));
    caption_->setText(SidebarPresenter::balanceCaption(*summary, display));
}

QString BalanceFooter::balanceText() const {
    return balance_->text();
}

QString BalanceFooter::captionText() const {
    return caption_->text();
}

double BalanceFooter::barFraction() const {
    return bar_->fraction();
}

void BalanceFooter::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Holding the key down switches once: repeats fail the last test and go to QWidget like any
    // other key.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
        model_.setSection(SidebarItem::dashboard);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BalanceFooter::paintEvent(QPaintEvent*) {
    // Around the card, in the margin, where the card does not paint over it.
    const qreal outside = FocusRing::ringWidth + FocusRing::innerWidth;
    QPainter painter(this);
    // The ring has to fit in the 10 px layout margin around the card, or the widget's edge would
    // cut it off.
    FocusRing::paintIfFocused(painter, this, QRectF(card_->geometry()).adjusted(-outside, -outside, outside, outside),
                              BrandPainter::cornerRadius + outside);
}

void BalanceFooter::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the widget does nothing, so a press can be taken back by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        model_.setSection(SidebarItem::dashboard);
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vt
