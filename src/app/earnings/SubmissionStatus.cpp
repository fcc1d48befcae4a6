/*
 * Works out the words and colour tone of a status badge. badge first handles the one case that
 * depends on the quote status; otherwise the label is the fixed one or, failing that, the
 * humanised status, and the tone comes from toneOf. Label and tone are looked up separately, so
 * adding a status means checking both.
 */
#include "earnings/SubmissionStatus.h"

#include "earnings/SubmissionsStrings.h"

#include <algorithm>
#include <initializer_list>

namespace vt::SubmissionStatus {

namespace {

bool isOneOf(std::string_view status, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), status) != names.end();
}

SubmissionBadgeTone toneOf(std::string_view status) {
    if (isOneOf(status, {"accepted", "paid", "completed"})) return SubmissionBadgeTone::green;
    if (isOneOf(status, {"rejected", "quarantined", "failed", "cancelled", "expired", "deleted", "denied",
                         "upload_failed"}))
        return SubmissionBadgeTone::red;
    if (status == "priced") return SubmissionBadgeTone::sky;
    if (isOneOf(status, {"payout_queued", "queued", "batched"})) return SubmissionBadgeTone::purple;
    if (isOneOf(status, {"prepared", "received"})) return SubmissionBadgeTone::blue;
    // Statuses not listed above end here, "deletion_pending" among them, so an unknown one still
    // gets a tone.
    return SubmissionBadgeTone::orange;
}

}  // namespace

QString humanised(std::string_view text) {
    QString spaced = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    QString out;
    out.reserve(spaced.size());
    // Words are runs between spaces; only a space starts a new word.
    qsizetype start = 0;
    // Each pass starts one past the last space, so the loop ends. For "payout queued" the words
    // span 0 to 6 and 7 to 13, then start is 14 and exceeds the size of 13.
    while (start <= spaced.size()) {
        qsizetype end = spaced.indexOf(QLatin1Char(' '), start);
        if (end < 0) end = spaced.size();
        const QString word = spaced.mid(start, end - start);
        if (!word.isEmpty()) {
            // The first user-visible character may be a surrogate pair.
            const qsizetype head = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
            out += word.left(head).toUpper() + word.mid(head).toLower();
        }
        // Puts back one space for each one found, so leading, trailing and repeated spaces keep
        // their number.
        if (end < spaced.size()) out += QLatin1Char(' ');
        start = end + 1;
    }
    return out;
}

std::optional<QString> fixedLabel(std::string_view status) {
    if (status == "upload_failed") return SubmissionsStrings::errorUploading;
    if (status == "accrued") return SubmissionsStrings::accruing;
    if (status == "deletion_pending") return SubmissionsStrings::deleting;
    if (status == "deleted") return SubmissionsStrings::deleted;
    return std::nullopt;
}

SubmissionBadgeFace badge(std::string_view status, const std::optional<std::string>& quoteStatus) {
    // Has to come before the general path, which would label this status "Accepted".
    if (status == "accepted" && quoteStatus == "pending")
        return {SubmissionsStrings::offerReady, SubmissionBadgeTone::green};
    return {fixedLabel(status).value_or(humanised(status)), toneOf(status)};
}

}  // namespace vt::SubmissionStatus
