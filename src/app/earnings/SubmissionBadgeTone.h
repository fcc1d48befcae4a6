#pragma once

#include "theme/BrandColor.h"

namespace vt {

// The colour pairs of status badges: text and symbol colour over a fill,
// each with a light and a dark value. The payout history picks them by word.
struct SubmissionBadgeTone {
    BrandColor foreground{0x000000, 0x000000};
    BrandColor background{0x000000, 0x000000};

    static const SubmissionBadgeTone red;
    static const SubmissionBadgeTone blue;
    static const SubmissionBadgeTone purple;
    static const SubmissionBadgeTone sky;
    static const SubmissionBadgeTone green;
    static const SubmissionBadgeTone orange;
    // The warning colours, for a colour word nobody knows.
    static const SubmissionBadgeTone warning;

    friend bool operator==(const SubmissionBadgeTone&, const SubmissionBadgeTone&) = default;
};

}  // namespace vt
