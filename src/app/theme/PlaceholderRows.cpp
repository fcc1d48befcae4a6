/*
 * Stacks a fixed number of skeleton rows with dividers between them and paints a card behind them.
 * The rows are built once in the constructor, and assistive technology gets the whole stack as a
 * single labelled group.
 */
#include "theme/PlaceholderRows.h"

#include "theme/Accessibility.h"
#include "theme/BrandPainter.h"
#include "theme/Placeholder.h"
#include "theme/SettingsDivider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace vt {

namespace {
// Returned without a parent; the caller's layout takes it over. The 32 px square and the 11 px
// margins make the row 54 high.
QWidget* makeRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 11, 14, 11);
    layout->setSpacing(12);
    layout->addWidget(new Placeholder(32, 32), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    lines->addWidget(new Placeholder(220, 12));
    lines->addWidget(new Placeholder(140, 10));
    layout->addLayout(lines);
    layout->addStretch(1);
    layout->addWidget(new Placeholder(70, 14), 0, Qt::AlignVCenter);
    Accessibility::hide(row);
    return row;
}
} // namespace

// A negative count is treated as 0.
PlaceholderRows::PlaceholderRows(int count, QWidget* parent) : QWidget(parent), count_(std::max(0, count)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < count_; ++i) {
        // Dividers go only between rows: three rows get two.
        if (i > 0)
            layout->addWidget(new SettingsDivider);
        layout->addWidget(makeRow());
    }
    // Without rows the layout has no height of its own, so this keeps a sliver of the card.
    if (count_ == 0)
        setMinimumHeight(2);
    Accessibility::setLeaf(this, QAccessible::Grouping, accessibleLabel);
}

void PlaceholderRows::paintEvent(QPaintEvent*) {
    QPainter p(this);
    BrandPainter::card(p, QRectF(rect()), false);
}

} // namespace vt
