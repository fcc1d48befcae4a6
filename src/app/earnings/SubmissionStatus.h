#pragma once

#include "earnings/SubmissionBadgeTone.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace vt {

// What a status badge shows: its words and its colours.
struct SubmissionBadgeFace {
    QString label;
    SubmissionBadgeTone tone;
    friend bool operator==(const SubmissionBadgeFace&, const SubmissionBadgeFace&) = default;
};

// The service's free status texts turned into badge words and colours.
namespace SubmissionStatus {

// "payout_queued" -> "Payout Queued": every "_" a space, each space-separated
// word with an upper-case first letter and the rest lower case.
QString humanised(std::string_view text);
// The fixed label of a status whose label is not the humanised status.
std::optional<QString> fixedLabel(std::string_view status);
// Label and tone of a badge; exact, case-sensitive comparisons throughout.
SubmissionBadgeFace badge(std::string_view status, const std::optional<std::string>& quoteStatus);

}  // namespace SubmissionStatus

}  // namespace vt
