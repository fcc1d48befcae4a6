/*
 * Turns model values into the texts and choices the tray shows, with no widgets and no stored
 * state, so a result depends only on the arguments passed in. Amounts go through the caller's
 * DisplayCurrency and fixed wording comes from MenuBarStrings. An empty optional means the element
 * has nothing to show.
 */
#include "shell/MenuBarPresenter.h"

#include "model/DateText.h"
#include "shell/MenuBarStrings.h"

namespace vt::MenuBarPresenter {

namespace {
QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
}  // namespace

// A loaded summary outranks an error, so signed in with both set gives summary and the error
// section appears only when there are no figures to show. Signed out wins over everything, even a
// summary still held.
MainSection mainSection(bool signedIn, bool hasSummary, bool hasError) {
    if (!signedIn) return MainSection::signedOut;
    if (hasSummary) return MainSection::summary;
    if (hasError) return MainSection::error;
    return MainSection::loading;
}

// Joins the two versions without comparing them: "1.4" and "1.3" give "Version 1.4 · you have
// 1.3".
QString updateLine(const std::string& version, const std::string& running) {
    return MenuBarStrings::versionPrefix + text(version) + MenuBarStrings::youHave + text(running);
}

QString inReviewCaption(int64_t count) {
    return QString::number(count) + QLatin1Char(' ') +
           (count == 1 ? MenuBarStrings::session : MenuBarStrings::sessions);
}

SessionsLine sessionsLine(bool scanning, bool rowsEmpty, const ReadySummary& ready, const DisplayCurrency& display) {
    SessionsLine line;
    // Reading shows only while there are no rows yet; a rescan with rows present falls through to
    // the ready count or to nothing.
    if (scanning && rowsEmpty) {
        line.kind = SessionsLine::Kind::reading;
        line.text = MenuBarStrings::readingSessions;
    } else if (ready.count > 0) {
        line.kind = SessionsLine::Kind::ready;
        line.text = QString::number(ready.count) + MenuBarStrings::eligibleSuffix;
        // With a high end of 0 worth stays empty, so the line gives the count without an "about"
        // range.
        if (ready.high > 0)
            line.worth = MenuBarStrings::aboutPrefix + text(display.formatRange(ready.low, ready.high));
    } else {
        line.kind = SessionsLine::Kind::nothing;
        line.text = MenuBarStrings::nothingToSend;
    }
    // Only what can be sent is offered for review, whatever the scan is doing.
    line.review = ready.count > 0;
    return line;
}

std::vector<OfferLine> offerLines(const Summary& summary, const std::set<std::string>& accepting,
                                  const DisplayCurrency& display) {
    std::vector<OfferLine> lines;
    for (const auto& offer : summary.offers) {
        // The cap of two pairs with the threshold of three in seeAllText; change both together, or
        // offers could be left out with no link to them.
        if (lines.size() == 2) break;
        OfferLine line;
        line.id = offer.trajectory_id;
        line.title = text(offer.title);
        line.amount = text(display.format(offer.payout_cents.value_or(offer.offered_cents)));
        line.onHold = offer.on_hold.value_or(false);
        // The set is keyed by trajectory id, the same value that goes into line.id.
        line.accepting = accepting.contains(offer.trajectory_id);
        line.buttonText = line.accepting ? MenuBarStrings::accepting : MenuBarStrings::accept;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::optional<QString> seeAllText(const Summary& summary) {
    // The number is the full total, including the two already listed: five offers give "See all 5
    // offers".
    if (summary.offers.size() < 3) return std::nullopt;
    return MenuBarStrings::seeAllPrefix + QString::number(summary.offers.size()) + MenuBarStrings::seeAllSuffix;
}

std::optional<QString> checkedText(const std::optional<Instant>& lastScan, Instant now) {
    if (!lastScan) return std::nullopt;
    return MenuBarStrings::checkedPrefix + DateText::relative(*lastScan, now);
}

std::set<std::filesystem::path> reviewSelection(const std::vector<SessionRow>& visibleRows) {
    std::set<std::filesystem::path> selection;
    // Both tests must pass, and the set keeps a path once even if two rows share it.
    for (const auto& row : visibleRows)
        if (row.sendable() && row.eligibility().kind == SessionRow::Eligibility::Kind::eligible)
            selection.insert(row.session.url);
    return selection;
}

std::optional<QString> trayBalance(bool showBalance, const std::optional<Summary>& summary,
                                   const DisplayCurrency& display) {
    // The summary test also guards the dereference below.
    if (!showBalance || !summary) return std::nullopt;
    return text(display.format(summary->balance_cents));
}

QString trayToolTip(const std::optional<QString>& balance) {
    return balance ? MenuBarStrings::appName + MenuBarStrings::toolTipSeparator + *balance : MenuBarStrings::appName;
}

}  // namespace vt::MenuBarPresenter
