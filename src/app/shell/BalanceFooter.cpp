#include "shell/BalanceFooter.h"

#include "model/AppModel.h"
#include "shell/SidebarPresenter.h"
#include "shell/SidebarStrings.h"
#include "theme/AmountLabel.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/Card.h"
#include "theme/Eyebrow.h"
#include "theme/Fonts.h"
#include "theme/PayoutBar.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace vt {

BalanceFooter::BalanceFooter(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setToolTip(SidebarStrings::openDashboard);
    setCursor(Qt::PointingHandCursor);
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
    outer->addWidget(new Card(content, 12, false, this));
    present();
}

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

void BalanceFooter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        model_.setSection(SidebarItem::dashboard);
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vt
