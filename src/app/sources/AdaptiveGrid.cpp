/*
 * Lays its items out row by row in a QGridLayout and changes the number of columns as the width
 * changes. A resize computes the count with columnsFor() and calls arrange() only when it differs;
 * adding an item arranges at the current count, which is 1 until a resize says otherwise.
 */
#include "sources/AdaptiveGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

namespace vt {

AdaptiveGrid::AdaptiveGrid(int minimumColumnWidth, int spacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), layout_(new QGridLayout(this)), minimumColumnWidth_(minimumColumnWidth), spacing_(spacing) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setHorizontalSpacing(spacing);
    layout_->setVerticalSpacing(rowSpacing);
    setMinimumWidth(minimumColumnWidth);
}

int AdaptiveGrid::columnsFor(int width, int minimumColumnWidth, int spacing) {
    if (minimumColumnWidth <= 0) return 1;
    // n columns need n minimum widths and n - 1 gaps, so adding one gap to the width allows a
    // plain division. With minimum 280 and gap 12, a width of 600 gives 612 / 292 = 2. A width too
    // small for one column still gives 1, which arrange() needs as a divisor.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

void AdaptiveGrid::addItem(QWidget* item) {
    items_.push_back(item);
    arrange(columns_);
}

void AdaptiveGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int columns = columnsFor(event->size().width(), minimumColumnWidth_, spacing_);
    if (columns != columns_) arrange(columns);
}

void AdaptiveGrid::arrange(int columns) {
    for (QWidget* item : items_) layout_->removeWidget(item);
    // Runs to the larger of the old and new counts, so going from 3 columns to 2 resets the third
    // one's stretch to 0 and it claims no share of the width. columns_ must therefore still hold
    // the old count here.
    for (int c = 0; c < std::max(columns, columns_); ++c) layout_->setColumnStretch(c, c < columns ? 1 : 0);
    columns_ = columns;
    for (size_t i = 0; i < items_.size(); ++i) {
        const int index = static_cast<int>(i);
        layout_->addWidget(items_[i], index / columns, index % columns, Qt::AlignTop);
    }
}

}  // namespace vt
