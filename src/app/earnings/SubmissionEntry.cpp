#include "earnings/SubmissionEntry.h"

#include "earnings/SubmissionDetail.h"
#include "earnings/SubmissionLine.h"
#include "earnings/SubmissionsStrings.h"
#include "model/AppModel.h"
#include "theme/Accessibility.h"
#include "theme/HoverRow.h"
#include "theme/RevealPane.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace T = SubmissionsStrings;

SubmissionEntry::SubmissionEntry(AppModel& model, const Submission& row, Instant now, bool open, QWidget* parent)
    : QWidget(parent), model_(model) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    hover_ = new HoverRow(this);
    hover_->setObjectName(QString::fromStdString("row:" + row.id));
    // One button that reads as its line: title, source and date, offer, status.
    Accessibility::setCombined(hover_, QAccessible::Button);
    line_ = new SubmissionLine(row, model.display(), now, true, open, hover_);
    hover_->contentLayout()->addWidget(line_);
    connect(hover_, &HoverRow::clicked, this, &SubmissionEntry::toggled);
    column_->addWidget(hover_);
    present(row, now, open);
}

void SubmissionEntry::present(const Submission& row, Instant now, bool open) {
    hover_->setSelected(open);
    hover_->setAccessibleDescription(open ? T::hidesDetails : T::showsDetails);
    Accessibility::setExpanded(hover_, open);
    line_->present(row, model_.display(), now, open);
    if (open) {
        showDetail(row);
    } else {
        hideDetail();
    }
}

void SubmissionEntry::showDetail(const Submission& row) {
    if (detail_) {
        detail_->present(row);
        reveal_->setOpen(true);  // it may be closing
        return;
    }
    detail_ = new SubmissionDetail(model_, row);
    // A row not on screen yet opens at once; one in view springs open.
    const bool shown = isVisible();
    reveal_ = new RevealPane(detail_, !shown, this);
    reveal_->setObjectName(QStringLiteral("details"));
    connect(reveal_, &RevealPane::closed, this, &SubmissionEntry::dropDetail);
    column_->addWidget(reveal_);
    reveal_->setOpen(true);
}

void SubmissionEntry::hideDetail() {
    if (reveal_) reveal_->setOpen(false);
}

void SubmissionEntry::dropDetail() {
    // Later: its copy button may be running the click that led here.
    column_->removeWidget(reveal_);
    reveal_->hide();
    reveal_->deleteLater();
    reveal_ = nullptr;
    detail_ = nullptr;
}

}  // namespace vt
