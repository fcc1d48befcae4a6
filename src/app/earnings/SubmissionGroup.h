#pragma once

#include "service/Submission.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// The status groups of the Submissions page's chips, in chip order. The
// title of each is the chip's text.
enum class SubmissionGroup { all, review, offers, paid, closed };

inline constexpr std::array<SubmissionGroup, 5> allSubmissionGroups = {
    SubmissionGroup::all, SubmissionGroup::review, SubmissionGroup::offers, SubmissionGroup::paid,
    SubmissionGroup::closed};

QString groupTitle(SubmissionGroup group);
// Exactly one of the five titles, compared as written.
std::optional<SubmissionGroup> groupFromTitle(const QString& title);

// The group a status belongs to (never `all`). Statuses are compared exactly:
// an unknown or differently cased one is in review.
SubmissionGroup groupOf(std::string_view status, const std::optional<std::string>& quoteStatus);
SubmissionGroup groupOf(const Submission& submission);

}  // namespace vt
