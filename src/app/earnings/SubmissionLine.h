#pragma once

#include "money/DisplayCurrency.h"
#include "service/Submission.h"
#include "text/Instant.h"

#include <QWidget>

class QHBoxLayout;

namespace vt {

class BrandLabel;
class DisclosureChevron;
class ElidedLabel;
class PlatformTile;
class SubmissionBadge;

// One submission on one line: platform tile, title, where it came from and
// when, the offer, the status badge and, in the Submissions list, the
// disclosure chevron. No padding or background of its own.
class SubmissionLine : public QWidget {
    Q_OBJECT
public:
    SubmissionLine(const Submission& row, const DisplayCurrency& display, Instant now, bool showChevron,
                   bool expanded, QWidget* parent = nullptr);
    // Shows `row` (the same submission, or a newer version of it) in place.
    void present(const Submission& row, const DisplayCurrency& display, Instant now, bool expanded);

    BrandLabel* metaLabel() const { return meta_; }
    // The offer; hidden when the submission has none.
    BrandLabel* amountLabel() const { return amount_; }
    DisclosureChevron* chevron() const { return chevron_; }

private:
    QHBoxLayout* layout_;
    PlatformTile* tile_;
    ElidedLabel* title_;
    BrandLabel* meta_;
    BrandLabel* amount_;
    SubmissionBadge* badge_;
    DisclosureChevron* chevron_ = nullptr;
};

}  // namespace vt
