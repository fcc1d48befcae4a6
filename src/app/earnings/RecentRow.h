#pragma once

#include "money/DisplayCurrency.h"
#include "service/Submission.h"
#include "text/Instant.h"

#include <QWidget>

namespace vt {

class SubmissionLine;

// One of the dashboard's recent submissions: its line, inset as the list
// wants it, read as one element whose name joins the line's texts.
class RecentRow : public QWidget {
    Q_OBJECT
public:
    RecentRow(const Submission& row, const DisplayCurrency& display, Instant now, QWidget* parent = nullptr);

    SubmissionLine* line() const { return line_; }

private:
    SubmissionLine* line_;
};

}  // namespace vt
