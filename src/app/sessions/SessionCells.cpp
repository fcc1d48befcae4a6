/*
 * Maps a row's state, eligibility and pricing mode to the text, symbol, tone and help of three
 * cells. status looks at the state alone, while eligibility and estimate both consult unpriced, so
 * the two cells agree on rows that no price was asked for. Nothing is remembered between calls.
 */
#include "sessions/SessionCells.h"

#include "sessions/SessionsStrings.h"

namespace vt {

namespace S = SessionsStrings;
using StateKind = SessionRow::State::Kind;
using EligibilityKind = SessionRow::Eligibility::Kind;

QString SessionCells::flaggedHelp(const std::vector<std::string>& codes) {
    QString text = S::flaggedHelpLead;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) text += QStringLiteral(", ");
        text += QString::fromStdString(codes[i]);
    }
    return text;
}

// The result refers into the given state or to a shared empty vector, so it must not be kept
// longer than the state.
const std::vector<std::string>& SessionCells::flagCodes(const SessionRow::State& state) {
    static const std::vector<std::string> none;
    return state.kind == StateKind::flagged ? state.flags : none;
}

SessionCells::Status SessionCells::status(const SessionRow::State& state) {
    using K = Status::Kind;
    // With no default case, the compiler can warn about a new kind that is not handled; a value
    // outside the enum ends in the empty Status below.
    switch (state.kind) {
    case StateKind::reading: return {K::text, S::statusReading, {}, SessionTone::mutedText, {}, 0};
    case StateKind::unreadable: return {K::text, S::statusUnreadable, {}, SessionTone::mutedText, {}, 0};
    case StateKind::tooLarge: return {K::text, S::statusTooLarge, {}, SessionTone::mutedText, {}, 0};
    case StateKind::notASession:
        return {K::text, S::statusTooShort, {}, SessionTone::mutedText, S::statusTooShortHelp, 0};
    case StateKind::ready: return {K::label, S::statusReady, QStringLiteral("circle"), SessionTone::ink, {}, 0};
    case StateKind::grown:
        return {K::label, S::statusGrown, QStringLiteral("plus.circle"), SessionTone::ink, S::statusGrownHelp, 0};
    case StateKind::flagged:
        return {K::label, S::statusFlagged, QStringLiteral("exclamationmark.triangle"), SessionTone::warn,
                flaggedHelp(state.flags), 0};
    case StateKind::sent:
        return {K::label, S::statusSent, QStringLiteral("checkmark.circle.fill"), SessionTone::good, {}, 0};
    case StateKind::duplicate:
        return {K::label, S::statusDuplicate, QStringLiteral("checkmark.circle"), SessionTone::mutedText, {}, 0};
    case StateKind::uploading: return {K::bar, {}, {}, SessionTone::mutedText, {}, state.progress};
    case StateKind::failed:
        return {K::label, S::statusFailed, QStringLiteral("xmark.octagon"), SessionTone::danger, state.message, 0};
    }
    return {};
}

// A row still being read is left out, so even with notAsked its badge can say it is checking; once
// read, the same eligibility shows as not checked.
bool SessionCells::unpriced(const SessionRow& row, Pricing pricing) {
    return pricing == Pricing::notAsked && row.state.kind != StateKind::reading &&
           row.eligibility().kind == EligibilityKind::checking;
}

SessionCells::Badge SessionCells::eligibility(const SessionRow& row, Pricing pricing) {
    const SessionRow::Eligibility eligibility = row.eligibility();
    switch (eligibility.kind) {
    case EligibilityKind::checking:
        // The checking flag must stay false here: CheckingSpinnerClock keeps turning while a
        // visible row has it set.
        if (unpriced(row, pricing))
            return {false, S::eligibilityNotChecked, {}, SessionTone::mutedText, std::nullopt,
                    S::notPricedHelp};
        return {true, S::eligibilityChecking, {}, SessionTone::mutedText, std::nullopt, {}};
    case EligibilityKind::eligible:
        return {false, S::eligibilityEligible, QStringLiteral("checkmark"), SessionTone::good, SessionTone::goodSoft,
                S::eligibilityEligibleHelp};
    case EligibilityKind::needsReview:
        // The final true sets edged. For a state that is not flagged, flagCodes is empty and the
        // help is the lead text alone.
        return {false, S::eligibilityNeedsReview, QStringLiteral("exclamationmark.triangle"), SessionTone::warn,
                SessionTone::warnSoft, flaggedHelp(flagCodes(row.state)), true};
    case EligibilityKind::alreadySent:
        return {false, S::eligibilityAlreadySent, QStringLiteral("checkmark.circle"), SessionTone::mutedText,
                std::nullopt, S::eligibilityAlreadySentHelp};
    case EligibilityKind::notEligible:
        return {false, S::eligibilityNotEligible, QStringLiteral("xmark"), SessionTone::mutedText, std::nullopt,
                QString::fromStdString(eligibility.reason)};
    }
    return {};
}

SessionCells::Estimate SessionCells::estimate(const SessionRow& row, const DisplayCurrency& display,
                                              Pricing pricing) {
    using Style = Estimate::Style;
    const Estimate none{S::noValue, SessionTone::mutedText, Style::plain, {}};
    // This comes before the switch because an unpriced row has the checking kind, which would
    // otherwise give the no-value text.
    if (unpriced(row, pricing)) return {S::notPriced, SessionTone::mutedText, Style::small, S::notPricedHelp};
    switch (row.eligibility().kind) {
    case EligibilityKind::eligible:
        // An eligible row can still lack an amount: its estimate must be eligible too, with
        // highCents above zero. A range from 0 to 500 cents is shown, while 0 to 0 gives the
        // no-value text.
        if (row.estimate.eligible && row.estimate.highCents > 0) {
            return {QString::fromStdString(display.formatRange(row.estimate.lowCents, row.estimate.highCents)),
                    SessionTone::defaultText, Style::amount, S::estimateHelp};
        }
        return none;
    case EligibilityKind::needsReview: return {S::afterReview, SessionTone::mutedText, Style::small, {}};
    case EligibilityKind::checking:
    case EligibilityKind::alreadySent:
    case EligibilityKind::notEligible: return none;
    }
    return none;
}

}  // namespace vt
