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

#include <QPainter>
#include <QVBoxLayout>

namespace vt {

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
    if (page_) {
        // The old page may be the sender of this change (a button on it set
        // the section), so it goes once control has left it.
        page_->hide();
        pageSlot_->removeWidget(page_);
        page_->deleteLater();
    }
    pageSection_ = section;
    page_ = makePage(section, model_, this);
    pageSlot_->addWidget(page_);
    page_->show();
    toast_->raise();
}

void PageArea::presentToast() {
    const auto& toast = model_.toast();
    if (!toast) {
        toast_->hide();
        return;
    }
    toast_->setToast(*toast);
    placeToast();
    toast_->show();
    toast_->raise();
}

int PageArea::toastBottomPadding() const {
    return model_.demo() ? 52 : 20;
}

void PageArea::placeToast() {
    const QSize size = toast_->sizeHint();
    toast_->setGeometry((width() - size.width()) / 2, height() - toastBottomPadding() - size.height(), size.width(),
                        size.height());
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
