#pragma once

#include "service/Submission.h"
#include "text/Instant.h"

#include <QWidget>

class QVBoxLayout;

namespace vt {

class AppModel;
class HoverRow;
class RevealPane;
class SubmissionDetail;
class SubmissionLine;

// One submission in the Submissions list: its line in a row that opens and
// closes on a click, and the details under it while open. Updated in place
// when the submission, the currency or the open row change; opening and
// closing spring the details open or shut and turn the chevron.
class SubmissionEntry : public QWidget {
    Q_OBJECT
public:
    SubmissionEntry(AppModel& model, const Submission& row, Instant now, bool open, QWidget* parent = nullptr);
    // Shows `row` (the same submission, or a newer version of it).
    void present(const Submission& row, Instant now, bool open);

    HoverRow* hoverRow() const { return hover_; }
    SubmissionLine* line() const { return line_; }
    // The details; none once closed (they stay while closing in view).
    SubmissionDetail* detail() const { return detail_; }

signals:
    // The row was clicked: the page opens or closes it.
    void toggled();

private:
    void showDetail(const Submission& row);
    void hideDetail();
    void dropDetail();

    AppModel& model_;
    QVBoxLayout* column_;
    HoverRow* hover_;
    SubmissionLine* line_;
    // The details and the pane that springs them open; both exist from the
    // first opening until closing has ended.
    RevealPane* reveal_ = nullptr;
    SubmissionDetail* detail_ = nullptr;
};

}  // namespace vt
