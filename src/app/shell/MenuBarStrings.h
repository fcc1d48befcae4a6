/*
 * Holds the fixed wording as shared constants, some of them whole texts and some fragments that
 * MenuBarPresenter joins around numbers, versions and amounts. Fragments carry their own spaces,
 * because the joining code mostly adds none. Several texts contain characters beyond ASCII, such
 * as "…" and "·", so the compiler has to read this header as UTF-8.
 */
#pragma once

#include <QString>

// Every text of the tray panel and the tray icon's menu.
namespace vt::MenuBarStrings {

// The panel's name for assistive technology: its own, so that it is not
// taken for the main window ("Vellumtide").
inline const QString panelName = QStringLiteral("Vellumtide tray panel");
inline const QString demoBadge = QStringLiteral("DEMO");
// Update banner.
inline const QString updateAvailable = QStringLiteral("Update available");
// A symbol identifier rather than wording, so it is not to be reworded or translated like its
// neighbours.
inline const QString updateSymbol = QStringLiteral("arrow.down.circle.fill");
inline const QString versionPrefix = QStringLiteral("Version ");
// Stands between the two versions in updateLine, so it needs the space at both ends.
inline const QString youHave = QStringLiteral(" · you have ");
inline const QString updateNow = QStringLiteral("Update now");
// Main section.
inline const QString signInPrompt = QStringLiteral("Sign in to see your balance, offers and the sessions you can send.");
inline const QString balance = QStringLiteral("Balance");
inline const QString inReview = QStringLiteral("In review");
inline const QString paidSoFar = QStringLiteral("Paid so far");
inline const QString allTime = QStringLiteral("All time");
// Unlike the other fragments these two have no leading space, since inReviewCaption inserts it.
// The singular is for exactly 1, so zero reads "0 sessions".
inline const QString session = QStringLiteral("session");
inline const QString sessions = QStringLiteral("sessions");
inline const QString balanceError = QStringLiteral("Your balance couldn't load");
inline const QString errorSymbol = QStringLiteral("exclamationmark.triangle.fill");
inline const QString tryAgain = QStringLiteral("Try again");
// Sessions row.
inline const QString sessionsEyebrow = QStringLiteral("Sessions");
inline const QString readingSessions = QStringLiteral("Reading sessions…");
// Follows the count directly: 4 ready sessions read "4 eligible to send".
inline const QString eligibleSuffix = QStringLiteral(" eligible to send");
inline const QString aboutPrefix = QStringLiteral("about ");
// Also appears during a scan when rows exist but none is ready.
inline const QString nothingToSend = QStringLiteral("Nothing to send right now");
inline const QString review = QStringLiteral("Review");
inline const QString reviewHelp = QStringLiteral("Open Sessions with the eligible ones selected");
// Offers.
inline const QString offersWaiting = QStringLiteral("Offers waiting");
inline const QString onHold = QStringLiteral("On hold");
inline const QString onHoldSymbol = QStringLiteral("pause.circle");
// offerLines picks between this and the next text by whether the offer's id is in the accepting
// set.
inline const QString accept = QStringLiteral("Accept");
inline const QString accepting = QStringLiteral("Accepting…");
// The offer count goes between this and the suffix, so both inner spaces are needed.
inline const QString seeAllPrefix = QStringLiteral("See all ");
inline const QString seeAllSuffix = QStringLiteral(" offers");
// Footer.
inline const QString openApp = QStringLiteral("Open Vellumtide");
inline const QString refresh = QStringLiteral("Refresh");
inline const QString refreshSymbol = QStringLiteral("arrow.clockwise");
inline const QString refreshHelp = QStringLiteral("Look for new sessions and refresh your balance");
// The relative time follows directly, after the trailing space.
inline const QString checkedPrefix = QStringLiteral("Checked ");
inline const QString settings = QStringLiteral("Settings…");
inline const QString quit = QStringLiteral("Quit");
// The tray icon.
inline const QString appName = QStringLiteral("Vellumtide");
// Joins the name and the balance in the tooltip; without a balance the name stands alone.
inline const QString toolTipSeparator = QStringLiteral(" · ");

}  // namespace vt::MenuBarStrings
