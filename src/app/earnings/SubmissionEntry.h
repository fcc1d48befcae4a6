#pragma once

#include "service/Submission.h"
#include "text/Instant.h"

#include <QWidget>

class QVBoxLayout;

namespace vt {

class AppModel;
class HoverRow;
class SubmissionDetail;
class SubmissionLine;

// One submission in the Submissions list: its line in a row that opens and
// closes on a click, and the details under it while open. Updated in place
// when the submission, the currency or the open row change.
class SubmissionEntry : public QWidget {
    Q_OBJECT
public:
    SubmissionEntry(AppModel& model, const Submission& row, Instant now, bool open, QWidget* parent = nullptr);
    // Shows `row` (the same submission, or a newer version of it).
    void present(const Submission& row, Instant now, bool open);

    HoverRow* hoverRow() const { return hover_; }
    SubmissionLine* line() const { return line_; }
    // The details; none while closed.
    SubmissionDetail* detail() const { return detail_; }

signals:
    // The row was clicked: the page opens or closes it.
    void toggled();

private:
    AppModel& model_;
    QVBoxLayout* column_;
    HoverRow* hover_;
    SubmissionLine* line_;
    SubmissionDetail* detail_ = nullptr;
};

}  // namespace vt
