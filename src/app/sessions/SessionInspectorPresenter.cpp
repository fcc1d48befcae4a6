/*
 * Turns a session row into the texts and flags of the inspector pane, without touching widgets.
 * present() fills a Content from the row, its session and its estimate, and leaves the choice of
 * the estimate card to card(), which works from the row's eligibility. Everything is computed from
 * the arguments and nothing is kept between calls.
 */
#include "sessions/SessionInspectorPresenter.h"

#include "model/DateText.h"
#include "sessions/HomePath.h"
#include "sessions/SessionsPresenter.h"
#include "sessions/SessionsStrings.h"

namespace vt {

namespace S = SessionsStrings;
using EligibilityKind = SessionRow::Eligibility::Kind;

namespace {

QStringList texts(const std::vector<std::string>& items) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items) out << QString::fromStdString(item);
    return out;
}

}  // namespace

// Each eligibility kind leads to one card kind, except that eligible and checking rows can also
// show as working while no result is there.
SessionInspectorPresenter::Card SessionInspectorPresenter::card(const SessionRow& row, const DisplayCurrency& display,
                                                               SessionCells::Pricing pricing) {
    using K = Card::Kind;
    const SessionRow::Eligibility eligibility = row.eligibility();
    Card card;
    switch (eligibility.kind) {
    case EligibilityKind::eligible:
        // The upper bound decides: 0 to 120 cents is shown as an amount, while 0 to 0 counts as
        // not worked out yet.
        if (row.estimate.eligible && row.estimate.highCents > 0) {
            card.kind = K::amount;
            card.amount = QString::fromStdString(display.formatRange(row.estimate.lowCents, row.estimate.highCents));
            if (display.code != "USD")
                card.approximate = QString::fromStdString(display.approximateNote(std::nullopt).value_or(""));
        } else {
            card.kind = K::working;
        }
        break;
    case EligibilityKind::checking:
        // Without this test a row that gets no price would show a spinner that does not end.
        card.kind = SessionCells::unpriced(row, pricing) ? K::notPriced : K::working;
        break;
    case EligibilityKind::needsReview:
        card.kind = K::review;
        if (row.state.kind == SessionRow::State::Kind::flagged) {
            QStringList codes = texts(row.state.flags);
            // Two flags "a" and "b" give the lead text followed by "a, b".
            card.flaggedLine = S::flaggedLead + codes.join(QStringLiteral(", "));
        }
        break;
    case EligibilityKind::alreadySent: card.kind = K::alreadySent; break;
    case EligibilityKind::notEligible:
        card.kind = K::notEligible;
        card.reason = QString::fromStdString(eligibility.reason);
        break;
    }
    return card;
}

QString SessionInspectorPresenter::sizeText(int64_t bytes, const QLocale& locale) {
    // In SI units 48,300 bytes read as 48 kB, 2,500,000 as 2.5 MB and 1,230,000,000 as 1.23 GB,
    // with the separators of the locale.
    const int precision = bytes < 1'000'000 ? 0 : (bytes < 1'000'000'000 ? 1 : 2);
    return locale.formattedDataSize(bytes, precision, QLocale::DataSizeSIFormat);
}

SessionInspectorPresenter::Content SessionInspectorPresenter::present(const SessionRow& row,
                                                                      const DisplayCurrency& display, bool uploading,
                                                                      const QString& home, const QLocale& locale,
                                                                      SessionCells::Pricing pricing) {
    Content content;
    content.title = SessionsPresenter::displayTitle(row);
    content.sourceBadge = SessionsPresenter::sourceLabel(row.session.source);
    content.subagent = row.isSubagent();
    content.eligibility = SessionCells::eligibility(row, pricing);
    content.card = card(row, display, pricing);
    // Reasons and tips explain an estimate, so they are left out for other rows even if the
    // estimate carries some.
    if (row.eligibility().kind == EligibilityKind::eligible) {
        if (!row.estimate.reasons.empty()) content.basedOn = List{S::basedOn, texts(row.estimate.reasons)};
        if (!row.estimate.tips.empty()) content.earnMore = List{S::earnMore, texts(row.estimate.tips)};
    }
    content.resendNote = row.state.kind == SessionRow::State::Kind::grown;
    // The message count comes with the identity; until a row has one, a placeholder is shown, not
    // a zero.
    content.messages = row.identity ? QString::number(row.identity->messageCount) : S::noValue;
    content.size = sizeText(row.session.byteSize, locale);
    content.active = DateText::mediumDateTime(row.session.modified);
    content.file = HomePath::abbreviate(QString::fromStdString(row.session.url.string()), home);
    content.sendPresent = row.sendable();
    content.sendEnabled = !uploading;
    return content;
}

}  // namespace vt
