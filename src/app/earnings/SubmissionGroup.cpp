/*
 * Sorts a submission's status text into one of the chip groups and converts groups to and from
 * their chip titles. groupOf is a chain of tests in which the first match wins, with review as the
 * group for whatever the chain does not name. groupFromTitle runs groupTitle backwards over
 * allSubmissionGroups, so both directions share one set of titles.
 */
#include "earnings/SubmissionGroup.h"

#include "earnings/SubmissionsStrings.h"

#include <algorithm>
#include <initializer_list>

namespace vt {

namespace {

bool isOneOf(std::string_view status, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), status) != names.end();
}

}  // namespace

QString groupTitle(SubmissionGroup group) {
    switch (group) {
        case SubmissionGroup::all: return SubmissionsStrings::groupAll;
        case SubmissionGroup::review: return SubmissionsStrings::groupReview;
        case SubmissionGroup::offers: return SubmissionsStrings::groupOffers;
        case SubmissionGroup::paid: return SubmissionsStrings::groupPaid;
        case SubmissionGroup::closed: return SubmissionsStrings::groupClosed;
    }
    return {};
}

std::optional<SubmissionGroup> groupFromTitle(const QString& title) {
    for (SubmissionGroup group : allSubmissionGroups) {
        if (groupTitle(group) == title) return group;
    }
    return std::nullopt;
}

SubmissionGroup groupOf(std::string_view status, const std::optional<std::string>& quoteStatus) {
    if (isOneOf(status, {"paid", "completed", "payout_queued", "queued", "batched"})) return SubmissionGroup::paid;
    if (isOneOf(status, {"rejected", "quarantined", "failed", "cancelled", "expired", "deleted", "denied",
                         "upload_failed", "deletion_pending"}))
        return SubmissionGroup::closed;
    if (status == "priced") return SubmissionGroup::offers;
    // Unlisted statuses stop here, so the last line sees "accepted" alone: with the quote status
    // "pending" it is an offer, with another value or none it counts as paid.
    if (status != "accepted") return SubmissionGroup::review;
    return quoteStatus == "pending" ? SubmissionGroup::offers : SubmissionGroup::paid;
}

SubmissionGroup groupOf(const Submission& submission) {
    return groupOf(submission.status, submission.quote_status);
}

}  // namespace vt
