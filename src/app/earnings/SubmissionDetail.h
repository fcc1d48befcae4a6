#pragma once

#include "service/Submission.h"

#include <QWidget>

namespace vt {

class AppModel;
class BrandButton;
class LabeledLine;
class LinkButton;

// The pane under an open submission line: status, when it was sent, the
// offer, a button that copies the submission's id and the link to the
// submissions page of the web site.
class SubmissionDetail : public QWidget {
    Q_OBJECT
public:
    SubmissionDetail(AppModel& model, const Submission& row, QWidget* parent = nullptr);
    // Shows a newer version of the same submission in place.
    void present(const Submission& row);
    BrandButton* copyButton() const { return copy_; }
    LinkButton* webLink() const { return link_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    LabeledLine* status_;
    LabeledLine* sent_;
    LabeledLine* offer_;
    BrandButton* copy_;
    LinkButton* link_;
};

}  // namespace vt
