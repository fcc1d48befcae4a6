/*
 * Holds the dashboard's wording and symbol names as inline constants, so that the files including
 * it share one object of each. QStringLiteral lays the text out at compile time, which spares an
 * allocation when the constants are set up. Several constants are fragments meant to be joined
 * with a count, an amount or an error message, so the spaces at their ends are part of the
 * sentence and must survive an edit.
 */
#pragma once

#include <QString>

// Every text of the dashboard, its tiles, offers and recent submissions.
namespace vt::DashboardStrings {

inline const QString title = QStringLiteral("Dashboard");
inline const QString subtitle = QStringLiteral("Your earnings and what's waiting for you");
inline const QString refresh = QStringLiteral("Refresh");
// Said to a screen reader on Refresh when its reload has ended well.
inline const QString refreshed = QStringLiteral("Refreshed");
// EarningsPage::endRefresh() appends the load's error directly, so the colon and the space after
// it belong here: with the error "timed out" a screen reader hears "Couldn't refresh: timed out".
inline const QString couldNotRefresh = QStringLiteral("Couldn't refresh: ");
inline const QString tryAgain = QStringLiteral("Try again");

// First run.
inline const QString firstRunTitle = QStringLiteral("Send your first session");
inline const QString firstRunNone = QStringLiteral(
    "Vellumtide looks for Codex, Claude Code and Cursor sessions on this computer. When it finds eligible ones, "
    "they show under Sessions.");
// The space that ends this text and the one that begins firstRunFoundTail leave room for what goes
// between them, such as "3 eligible sessions".
inline const QString firstRunFoundLead = QStringLiteral("Vellumtide found ");
inline const QString firstRunFoundTail =
    QStringLiteral(" on this computer. Choose the ones to send; a reviewer prices each one.");
inline const QString eligibleSession = QStringLiteral("eligible session");
inline const QString eligibleSessions = QStringLiteral("eligible sessions");
inline const QString openSources = QStringLiteral("Open Sources");
inline const QString reviewSessions = QStringLiteral("Review sessions");

// Balance.
inline const QString balance = QStringLiteral("Balance");
inline const QString getPaid = QStringLiteral("Get paid");
inline const QString payouts = QStringLiteral("Payouts");
inline const QString reachedNote =
    QStringLiteral("You've reached the payout threshold. Your balance is ready to pay out.");
// Opens a parenthesis that restClose closes: change the two together.
inline const QString restTail = QStringLiteral(" more to your next payout (at ");
inline const QString restClose = QStringLiteral(")");

// Tiles.
inline const QString paidSoFar = QStringLiteral("Paid so far");
inline const QString allTime = QStringLiteral("All time");
inline const QString inReview = QStringLiteral("In review");
inline const QString session = QStringLiteral("session");
inline const QString sessions = QStringLiteral("sessions");
inline const QString readyToSend = QStringLiteral("Ready to send");
inline const QString scanningValue = QStringLiteral("…");
inline const QString noEligible = QStringLiteral("No eligible sessions");
inline const QString about = QStringLiteral("about ");
// These three name symbols and are not wording, so a translation has to leave them as they are.
inline const QString paidSymbol = QStringLiteral("checkmark.seal");
inline const QString reviewSymbol = QStringLiteral("hourglass");
inline const QString readySymbol = QStringLiteral("tray.and.arrow.up");

// Offers and recent submissions.
inline const QString offersWaiting = QStringLiteral("Offers waiting");
inline const QString noOffers =
    QStringLiteral("No offers waiting. When a reviewer prices a session you've sent, its offer shows here.");
inline const QString recent = QStringLiteral("Recent submissions");
inline const QString seeAll = QStringLiteral("See all");
inline const QString respondBy = QStringLiteral("Respond by ");
inline const QString onHold = QStringLiteral("On hold");
inline const QString onHoldHelp = QStringLiteral("This session is under content review.");
inline const QString acceptOffer = QStringLiteral("Accept offer");
inline const QString accepting = QStringLiteral("Accepting…");

// Loading and failure.
inline const QString loadingLabel = QStringLiteral("Loading your dashboard");
inline const QString failedTitle = QStringLiteral("Your dashboard couldn't load");
// Begins with a space because it follows another sentence.
inline const QString failedTail = QStringLiteral(" Your sessions on this computer are still here to review.");

// Footer.
inline const QString openDashboard = QStringLiteral("Open your full dashboard");
// The leading slash is required: EarningsLinks::page() sets this as the path of a URL with a host,
// and QUrl treats such a URL as invalid, giving an empty string, when its path starts otherwise.
inline const QString webPage = QStringLiteral("/dashboard");

}  // namespace vt::DashboardStrings
