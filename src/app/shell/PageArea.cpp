#include "shell/PageArea.h"

#include "chats/UploadChatsView.h"
#include "earnings/DashboardView.h"
#include "earnings/PayoutsView.h"
#include "earnings/SubmissionsView.h"
#include "model/AppModel.h"
#include "sessions/SessionsView.h"
#include "shell/DemoBanner.h"
#include "shell/ToastView.h"
#include "sources/SourcesView.h"
#include "theme/Brand.h"
#include "theme/FocusKeeper.h"
#include "theme/FocusRing.h"
#include "theme/ReduceMotion.h"

#include <QApplication>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <optional>

namespace vt {

namespace {
// Least room between a wide toast and the column's sides.
constexpr int toastSideMargin = 24;
}  // namespace

PageArea::PageArea(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pageSlot_ = new QVBoxLayout;
    pageSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(pageSlot_, 1);
    if (model_.demo()) {
        banner_ = new DemoBanner(this);
        column->addWidget(banner_);
    }
    toast_ = new ToastView(this);
    toast_->hide();
    slide_ = new QVariantAnimation(this);
    // Critically damped over the spring's response: no overshoot.
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hidden_ = value.toDouble();
        placeToast();
    });
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        if (hidden_ >= 1.0) toast_->hide();
    });

    connect(&model_, &AppModel::sectionChanged, this, &PageArea::showSection);
    connect(&model_, &AppModel::toastChanged, this, &PageArea::presentToast);
    showSection();
    presentToast();
}

QWidget* PageArea::makePage(SidebarItem section, AppModel& model, QWidget* parent) {
    switch (section) {
    case SidebarItem::dashboard: return new DashboardView(model, parent);
    case SidebarItem::sessions: return new SessionsView(model, parent);
    case SidebarItem::uploads: return new UploadChatsView(model, parent);
    case SidebarItem::submissions: return new SubmissionsView(model, parent);
    case SidebarItem::payouts: return new PayoutsView(model, parent);
    case SidebarItem::sources: return new SourcesView(model, parent);
    }
    return new QWidget(parent);
}

void PageArea::showSection() {
    const SidebarItem section = model_.section();
    if (page_ && section == pageSection_) return;
    // A change made from inside the page ("See all", a shortcut), or while
    // no control has the focus (the window holds it after launch), takes
    // the focus to the new page's first control; one made from the sidebar
    // leaves it there.
    std::optional<FocusKeeper> keep;
    if (page_) keep.emplace(page_);
    const bool enterPage = keep && (keep->holds() || keep->unplaced());
    QPointer<QWidget> old = page_;
    pageSection_ = section;
    page_ = makePage(section, model_, this);
    pageSlot_->addWidget(page_);
    page_->show();
    toast_->raise();
    // Straight from the old page to the new one, before the old one goes:
    // one move, with nothing between for a screen reader to hold on to.
    if (enterPage) keep->enter(page_);
    if (old) retire(old);
}

void PageArea::enterIfUnplaced() {
    if (!page_) return;
    FocusKeeper keep(page_);
    if (keep.unplaced()) {
        keep.enter(page_);
        return;
    }
    // The page a click opened, entered again by its key (not by the menu's
    // item clicked): the focus stays where it is and now shows where that is.
    QWidget* focused = QApplication::focusWidget();
    if (keep.holds() && focused && !FocusRing::pointerLast() && !FocusRing::keyboardFocused(focused)) {
        FocusRing::give(focused, Qt::ShortcutFocusReason);
        focused->update();
    }
}

void PageArea::retire(QWidget* old) {
    // Where the new page had no control to take the focus, this area holds
    // it: hidden under the focus, the old page would hand it on to the next
    // control of the window (the sidebar's toolbar).
    FocusKeeper park(old, this);
    // The old page may be the sender of this change (a button on it set the
    // section), so it goes once control has left it.
    old->hide();
    pageSlot_->removeWidget(old);
    old->deleteLater();
}

// A new toast slides up from the foot and fades in; a replacement changes in
// place; a cleared one slides back down and fades out.
void PageArea::presentToast() {
    const auto& toast = model_.toast();
    if (!toast) {
        slideToast(false);
        return;
    }
    // A toast on its way out turns back for the new message.
    const bool leaving =
        slide_->state() == QAbstractAnimation::Running && slide_->endValue().toDouble() >= 1.0;
    const bool showing = toast_->isVisible() && hidden_ < 1.0 && !leaving;
    toast_->setToast(*toast);
    placeToast();
    toast_->show();
    toast_->raise();
    if (!showing) slideToast(true);
}

void PageArea::slideToast(bool in) {
    const double target = in ? 0.0 : 1.0;
    slide_->stop();
    const int duration = ReduceMotion::duration(250);
    if (duration <= 0) {
        hidden_ = target;
        placeToast();
        if (!in) toast_->hide();
        return;
    }
    slide_->setDuration(duration);
    slide_->setStartValue(hidden_);
    slide_->setEndValue(target);
    slide_->start();
}

int PageArea::toastBottomPadding() const {
    return model_.demo() ? 52 : 20;
}

void PageArea::placeToast() {
    toast_->setAvailableWidth(width() - 2 * toastSideMargin);
    // It slides and fades together: fully drawn in place, gone below the foot.
    toast_->setOpacity(1.0 - hidden_);
    const QSize size = toast_->sizeHint();
    const int shownTop = height() - toastBottomPadding() - size.height();
    const int top = shownTop + static_cast<int>(hidden_ * (toastBottomPadding() + size.height()));
    toast_->setGeometry((width() - size.width()) / 2, top, size.width(), size.height());
}

void PageArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeToast();
}

void PageArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::paper.color());
}

}  // namespace vt
