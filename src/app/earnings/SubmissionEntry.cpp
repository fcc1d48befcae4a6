#include "earnings/SubmissionEntry.h"

#include "earnings/SubmissionDetail.h"
#include "earnings/SubmissionLine.h"
#include "earnings/SubmissionsStrings.h"
#include "model/AppModel.h"
#include "theme/HoverRow.h"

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
    line_ = new SubmissionLine(row, model.display(), now, true, open, hover_);
    hover_->contentLayout()->addWidget(line_);
    connect(hover_, &HoverRow::clicked, this, &SubmissionEntry::toggled);
    column_->addWidget(hover_);
    present(row, now, open);
}

void SubmissionEntry::present(const Submission& row, Instant now, bool open) {
    hover_->setSelected(open);
    hover_->setAccessibleDescription(open ? T::hidesDetails : T::showsDetails);
    line_->present(row, model_.display(), now, open);
    if (open && !detail_) {
        detail_ = new SubmissionDetail(model_, row, this);
        column_->addWidget(detail_);
        detail_->show();
    } else if (open) {
        detail_->present(row);
    } else if (detail_) {
        // Later: its copy button may be running the click that led here.
        column_->removeWidget(detail_);
        detail_->hide();
        detail_->deleteLater();
        detail_ = nullptr;
    }
}

}  // namespace vt
