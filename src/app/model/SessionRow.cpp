/*
 * Derives what a list shows and allows for one session from its row's path, state, identity and
 * estimate. Nothing is stored: each answer is computed anew from the fields, so it changes as soon
 * as they do. The state decides first, and the service's estimate counts only in the four states
 * that followsEstimate names and eligibility() lets through its switch; the two lists must agree.
 */
#include "model/SessionRow.h"

namespace vt {

namespace {

using Kind = SessionRow::State::Kind;

constexpr const char* unreadableReason = "Vellumtide can't read this file.";
// Holds non-ASCII quotes, so it must be decoded as UTF-8 before %1 is filled in.
constexpr const char* tooLargeReason = "“%1” is too large for Vellumtide to read.";
constexpr const char* tooShortReason = "Too short: a session needs your message and an answer.";
constexpr const char* wouldNotPayReason = "Vellumtide wouldn't pay for this one.";

// States whose eligibility and estimate column follow the service's estimate.
bool followsEstimate(Kind kind) {
    return kind == Kind::ready || kind == Kind::grown || kind == Kind::uploading || kind == Kind::failed;
}

}  // namespace

// Only the part right after the first "projects" counts: "-home-ann-my-app" gives "app". Empty
// pieces are skipped, so "app-" gives "app" too; a name of dashes alone is returned whole. Without
// such a part the result is empty.
std::string SessionRow::project() const {
    bool afterProjects = false;
    for (const auto& part : session.url) {
        const std::string component = part.string();
        if (!afterProjects) {
            afterProjects = component == "projects";
            continue;
        }
        std::string last;
        size_t start = 0;
        while (start <= component.size()) {
            const size_t dash = component.find('-', start);
            const size_t end = dash == std::string::npos ? component.size() : dash;
            if (end > start) last = component.substr(start, end - start);
            if (dash == std::string::npos) break;
            start = dash + 1;
        }
        return last.empty() ? component : last;
    }
    return {};
}

bool SessionRow::isSubagent() const {
    // The path answers before the file is read; the content can turn a no into a yes once the
    // identity arrives.
    return session.isSubagentByPath || (identity && identity->isSubagentByContent);
}

SessionRow::Eligibility SessionRow::eligibility() const {
    using E = Eligibility::Kind;
    switch (state.kind) {
    case Kind::reading: return {E::checking, {}};
    case Kind::unreadable: return {E::notEligible, unreadableReason};
    case Kind::tooLarge:
        return {E::notEligible,
                QString::fromUtf8(tooLargeReason).arg(QString::fromStdString(session.url.filename())).toStdString()};
    case Kind::notASession: return {E::notEligible, tooShortReason};
    case Kind::flagged: return {E::needsReview, {}};
    case Kind::sent:
    case Kind::duplicate: return {E::alreadySent, {}};
    case Kind::ready:
    case Kind::grown:
    case Kind::uploading:
    case Kind::failed: break;
    }
    if (!estimate.known) return {E::checking, {}};
    if (estimate.eligible) return {E::eligible, {}};
    // Only a missing reason is replaced: an empty one is the service's own word.
    return {E::notEligible, estimate.ineligibleReason.value_or(wouldNotPayReason)};
}

int64_t SessionRow::estimateHigh() const {
    if (!followsEstimate(state.kind) || !estimate.known || !estimate.eligible) return 0;
    return estimate.highCents;
}

bool SessionRow::sendable() const {
    // Uploading is left out, so a row already on its way isn't sent twice, though its estimate
    // still counts in estimateHigh().
    const bool sendableState = state.kind == Kind::ready || state.kind == Kind::grown || state.kind == Kind::failed;
    return sendableState && identity.has_value();
}

}  // namespace vt
