#pragma once

#include "money/DisplayCurrency.h"
#include "service/Submission.h"
#include "text/Instant.h"

#include <QWidget>

namespace vt {

class BrandLabel;
class DisclosureChevron;

// One submission on one line: platform tile, title, where it came from and
// when, the offer, the status badge and, in the Submissions list, the
// disclosure chevron. No padding or background of its own.
class SubmissionLine : public QWidget {
    Q_OBJECT
public:
    SubmissionLine(const Submission& row, const DisplayCurrency& display, Instant now, bool showChevron,
                   bool expanded, QWidget* parent = nullptr);
    BrandLabel* metaLabel() const { return meta_; }
    BrandLabel* amountLabel() const { return amount_; }
    DisclosureChevron* chevron() const { return chevron_; }

private:
    BrandLabel* meta_ = nullptr;
    BrandLabel* amount_ = nullptr;
    DisclosureChevron* chevron_ = nullptr;
};

}  // namespace vt
