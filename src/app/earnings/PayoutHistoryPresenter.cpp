/*
 * Turns payout records into the texts and badge colours of the history's rows, with free functions
 * that keep no state and work from their arguments alone. A row asks for its parts one by one,
 * while shown() joins the same parts into one string per record for comparison. A field newly
 * displayed by the row must therefore join that string too, or a change in it alone goes
 * unnoticed.
 */
#include "earnings/PayoutHistoryPresenter.h"

#include "earnings/PayoutsStrings.h"
#include "model/DateText.h"

#include <QStringList>

#include <cstdlib>

namespace vt::PayoutHistoryPresenter {

namespace T = PayoutsStrings;

QString amount(const PayoutOverview::Record& record, const DisplayCurrency& display) {
    if (record.currency == "USD") return QString::fromStdString(display.format(record.amount_cents));
    // Whole cents as digits, so that no rounding or grouping sneaks in.
    const int64_t cents = record.amount_cents;
    // Negating as unsigned stays defined even for the lowest int64_t, where -cents would overflow.
    // The sign is written apart because -5 cents divides to 0 whole units: magnitude 5 gives "0"
    // and "05", so "EUR -0.05".
    const uint64_t magnitude = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
    const QString fraction = QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
    return QString::fromStdString(record.currency) + QLatin1Char(' ') + (cents < 0 ? QStringLiteral("-") : QString()) +
           QString::number(magnitude / 100) + QLatin1Char('.') + fraction;
}

QString subtitle(const PayoutOverview::Record& record) {
    QStringList parts;
    if (const auto created = DateText::parseInternet(record.created_at))
        parts << T::requested + DateText::mediumDate(*created);
    if (record.delivered_at) {
        if (const auto delivered = DateText::parseInternet(*record.delivered_at))
            parts << T::delivered + DateText::mediumDate(*delivered);
    }
    // One readable date stands without a separator; with none the subtitle is empty.
    return parts.join(T::partSeparator);
}

SubmissionBadgeTone tone(std::string_view color) {
    // The match is exact, so "Green" falls through to the warning colours.
    if (color == "green") return SubmissionBadgeTone::green;
    if (color == "red") return SubmissionBadgeTone::red;
    if (color == "orange") return SubmissionBadgeTone::orange;
    if (color == "blue") return SubmissionBadgeTone::blue;
    if (color == "purple") return SubmissionBadgeTone::purple;
    if (color == "sky") return SubmissionBadgeTone::sky;
    return SubmissionBadgeTone::warning;
}

QString symbol(const PayoutOverview::Record& record) {
    return record.in_progress ? QStringLiteral("clock") : QString();
}

QStringList shown(const std::vector<PayoutOverview::Record>& history, const DisplayCurrency& display) {
    QStringList rows;
    for (const auto& record : history) {
        // The colour goes in as the record's word, not its tone, so two unknown words differ here
        // though they look alike.
        rows << QStringList{amount(record, display), subtitle(record), QString::fromStdString(record.label),
                            QString::fromStdString(record.color), symbol(record), QString::fromStdString(record.detail)}
                    .join(QLatin1Char('\n'));
    }
    return rows;
}

}  // namespace vt::PayoutHistoryPresenter
