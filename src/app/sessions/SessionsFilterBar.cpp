/*
 * Lays out chips, indicator and search field in a four-column grid and moves the search field
 * between the first and second row as the width allows. Resizes and layout requests lead to
 * refit(), which compares the bar's width with what one line needs. The wrapped flag records the
 * row the field is in, so the grid is touched only on a change. Until setTrailing() has handed
 * over the widgets, refit() does nothing.
 */
#include "sessions/SessionsFilterBar.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>

#include <algorithm>

namespace vt {

namespace {
constexpr int spacing = 8;
constexpr int chipsColumn = 0;
constexpr int stretchColumn = 1;
constexpr int indicatorColumn = 2;
constexpr int searchColumn = 3;
}  // namespace

SessionsFilterBar::SessionsFilterBar(QWidget* parent) : QWidget(parent) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(spacing);
    grid_->setVerticalSpacing(spacing);
    chips_ = new QHBoxLayout;
    chips_->setContentsMargins(0, 0, 0, 0);
    chips_->setSpacing(spacing);
    grid_->addLayout(chips_, 0, chipsColumn, Qt::AlignLeft | Qt::AlignVCenter);
    // This column holds no widget. It takes up the spare width and so pushes the indicator and
    // search field to the trailing edge.
    grid_->setColumnStretch(stretchColumn, 1);
}

void SessionsFilterBar::setTrailing(QWidget* indicator, QWidget* search) {
    indicator_ = indicator;
    search_ = search;
    grid_->addWidget(indicator_, 0, indicatorColumn, Qt::AlignVCenter);
    grid_->addWidget(search_, 0, searchColumn, Qt::AlignVCenter);
    // The field was just placed in the first row, so the flag must say so before refit(), which
    // skips the move when the flag already matches.
    wrapped_ = false;
    refit();
}

int SessionsFilterBar::widthForOneLine() const {
    // A fixed width is a minimum the size hint does not report.
    const auto wanted = [](const QWidget* w) { return std::max(w->sizeHint().width(), w->minimumWidth()); };
    // With chips 300 wide and a search field of 200 this gives 300 + 8 + 200 = 508; a shown
    // indicator of 20 adds 28, making 536.
    int width = chips_->sizeHint().width() + spacing + wanted(search_);
    if (indicator_ && !indicator_->isHidden()) width += spacing + wanted(indicator_);
    return width;
}

void SessionsFilterBar::refit() {
    if (!search_) return;
    const bool wrap = width() < widthForOneLine();
    // Moving the field posts another layout request, which comes back here. The width needed does
    // not depend on the current row, so the second pass ends at this line.
    if (wrap == wrapped_) return;
    wrapped_ = wrap;
    grid_->removeWidget(search_);
    if (wrap)
        grid_->addWidget(search_, 1, chipsColumn, 1, searchColumn + 1, Qt::AlignLeft | Qt::AlignVCenter);
    else
        grid_->addWidget(search_, 0, searchColumn, Qt::AlignVCenter);
}

bool SessionsFilterBar::event(QEvent* event) {
    // Chips come and go and the indicator shows while scanning: both post a
    // layout request; a new width arrives as a resize.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) refit();
    return QWidget::event(event);
}

}  // namespace vt
