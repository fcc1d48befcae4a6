/*
 * Wraps one submission line in fixed margins and presents the row to assistive technology as a
 * single list item; currency and time are those given at construction.
 */
#include "earnings/RecentRow.h"

#include "earnings/SubmissionLine.h"
#include "theme/Accessibility.h"

#include <QVBoxLayout>

namespace vt {

RecentRow::RecentRow(const Submission& row, const DisplayCurrency& display, Instant now, QWidget* parent)
    : QWidget(parent) {
    Accessibility::setCombined(this, QAccessible::ListItem);
    auto* inset = new QVBoxLayout(this);
    inset->setContentsMargins(14, 10, 14, 10);
    line_ = new SubmissionLine(row, display, now, false, false, this);
    inset->addWidget(line_);
}

}  // namespace vt
