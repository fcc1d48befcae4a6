/*
 * Turns a Submission into the texts that its line and its details show. Both take the badge from
 * SubmissionStatus::badge and the offer from the same cents, so the two views agree. A created_at
 * that cannot be parsed leaves the time unset.
 */
#include "earnings/SubmissionPresenter.h"

#include "earnings/SubmissionsStrings.h"
#include "model/DateText.h"
#include "theme/Platform.h"

namespace vt::SubmissionPresenter {

QString platformLabel(const std::string& key) {
    if (const Platform* platform = Platform::find(QString::fromStdString(key))) return platform->label;
    return SubmissionStatus::humanised(key);
}

Line line(const Submission& row, const DisplayCurrency& display, Instant now) {
    Line out;
    out.title = QString::fromStdString(row.title);
    out.platform = platformLabel(row.source);
    out.subagent = row.is_subagent.value_or(false);
    if (const auto sent = DateText::parseInternet(row.created_at))
        out.when = SubmissionsStrings::timeLead + DateText::relative(*sent, now);
    // Tests whether there is an offer, not how large it is: 0 cents is still formatted, and a row
    // without an offer leaves the amount unset.
    if (row.offered_cents) out.amount = QString::fromStdString(display.format(*row.offered_cents));
    out.badge = SubmissionStatus::badge(row.status, row.quote_status);
    return out;
}

Detail detail(const Submission& row, const DisplayCurrency& display) {
    Detail out;
    out.status = SubmissionStatus::badge(row.status, row.quote_status).label;
    if (const auto sent = DateText::parseInternet(row.created_at)) out.sent = DateText::mediumDateTime(*sent);
    out.offer = row.offered_cents ? QString::fromStdString(display.formatWithUSD(*row.offered_cents))
                                  : SubmissionsStrings::notPriced;
    return out;
}

}  // namespace vt::SubmissionPresenter
