/*
 * Places sidebar, divider and page area side by side and swaps the sidebar when the compact
 * setting changes. Each change builds a new Sidebar; the page area stays as it is. The animation
 * drives whichever sidebar is current, through sidebar_.
 */
#include "shell/MainView.h"

#include "model/AppModel.h"
#include "shell/PageArea.h"
#include "shell/Sidebar.h"
#include "shell/SidebarCompactSetting.h"
#include "theme/Brand.h"
#include "theme/ReduceMotion.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace vt {

namespace {

// The 1-px line between sidebar and page.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Brand::border.color());
    }
};

}  // namespace

MainView::MainView(AppModel& model, AppCommands* commands, SidebarCompactSetting& compact, QWidget* parent)
    : QWidget(parent), model_(model), commands_(commands), widthAnimation_(new QVariantAnimation(this)) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    row_->addWidget(new Divider(this));
    pageArea_ = new PageArea(model_, this);
    row_->addWidget(pageArea_, 1);
    // Critically damped, no overshoot: ease out over the spring's response.
    widthAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(widthAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (sidebar_) sidebar_->setFixedWidth(value.toInt());
    });
    // Needs row_ and the animation, so it comes after both. Inserted at index 0, the sidebar lands
    // left of the divider added earlier.
    rebuildSidebar(compact.compact());
    connect(&compact, &SidebarCompactSetting::compactChanged, this, &MainView::rebuildSidebar);
}

void MainView::rebuildSidebar(bool compact) {
    // The width on screen now, which may lie between the two end widths if an animation is under
    // way; -1 means there was no sidebar yet.
    const int from = sidebar_ ? sidebar_->width() : -1;
    if (sidebar_) {
        sidebar_->hide();
        // Deletion waits for the event loop, in case one of the old sidebar's own handlers is
        // still on the call stack.
        sidebar_->deleteLater();
    }
    sidebar_ = new Sidebar(model_, commands_, compact, this);
    row_->insertWidget(0, sidebar_);
    // First among the children too, so that assistive technology reads the
    // sidebar before the page, as Tab reaches them.
    sidebar_->lower();
    const int to = compact ? Sidebar::compactWidth : Sidebar::fullWidth;
    const int duration = ReduceMotion::duration(220);
    // Stopped first, or a running animation would go on resizing the new sidebar towards the old
    // target.
    widthAnimation_->stop();
    if (from < 0 || duration <= 0) {
        sidebar_->setFixedWidth(to);
        return;
    }
    sidebar_->setFixedWidth(from);
    widthAnimation_->setDuration(duration);
    widthAnimation_->setStartValue(from);
    widthAnimation_->setEndValue(to);
    widthAnimation_->start();
}

}  // namespace vt
