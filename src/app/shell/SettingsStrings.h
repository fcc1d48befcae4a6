/*
 * Holds the wording of the settings window in one place, as constants that SettingsWindow puts on
 * widgets and SettingsPresenter joins with values. Some are whole sentences, some are fragments
 * whose spaces and brackets matter, and some are symbol names or a URL path that no user reads.
 * Being inline, each is one object for the whole program however many files include the header.
 */
#pragma once

#include <QString>

// Every text of the settings window, with the Linux wording ("computer",
// "Ctrl+", "system tray" for the menu bar as the icon's place) applied here
// and nowhere else.
namespace vt::SettingsStrings {

inline const QString windowTitle = QStringLiteral("Settings");
// Header.
inline const QString title = QStringLiteral("Settings");
// Ends in a space because the version number follows directly.
inline const QString versionPrefix = QStringLiteral("Vellumtide for Linux ");
inline const QString demoBadge = QStringLiteral("DEMO");
// Currency card.
inline const QString currencyCard = QStringLiteral("Currency");
inline const QString showAmountsIn = QStringLiteral("Show amounts in");
inline const QString myCurrency = QStringLiteral("My currency");
// The opening and closing parts enclose a currency code, as in "My currency (EUR)"; the plain
// myCurrency above serves when there is no code to show.
inline const QString myCurrencyOpen = QStringLiteral("My currency (");
inline const QString myCurrencyClose = QStringLiteral(")");
inline const QString usDollars = QStringLiteral("US dollars");
inline const QString findingCurrency = QStringLiteral("Finding your local currency…");
inline const QString localIsUSD = QStringLiteral("Your local currency is the US dollar.");
// A symbol's name, not a text: it is passed to SymbolIcon and must be one the theme can draw.
inline const QString errorSymbol = QStringLiteral("exclamationmark.triangle.fill");
inline const QString keptInUSD =
    QStringLiteral("Your balance is kept and paid in US dollars. Other currencies are for reading only, at today's rate.");
inline const QString updateRate = QStringLiteral("Update rate");
// Replaces updateRate on the same button while a load runs.
inline const QString updating = QStringLiteral("Updating…");
// Menu-bar card. On Linux the icon lives in the system tray, and the window has
// a menu bar of its own: "menu bar" as the icon's place reads "system tray".
inline const QString menuBarCard = QStringLiteral("System tray");
inline const QString showIcon = QStringLiteral("Show Vellumtide in the system tray");
inline const QString showIconDetail = QStringLiteral("Your balance, offers and what's ready to send, a click away.");
inline const QString showBalance = QStringLiteral("Show my balance next to the icon");
inline const QString keepRunning = QStringLiteral("Keep running in the system tray when the window is closed");
// Names the quit shortcut in words, so it has to change along with that shortcut.
inline const QString keepRunningDetail =
    QStringLiteral("Closing the window leaves Vellumtide in the system tray. Quit from its menu or with Ctrl+Q.");
// Shown when the desktop has no tray for the icon to live in.
inline const QString noTray =
    QStringLiteral("This desktop has no system tray, so the icon can't show and closing the window quits Vellumtide.");
inline const QString noTraySymbol = QStringLiteral("info.circle");
// Where-to-look card.
inline const QString whereToLookCard = QStringLiteral("Where to look");
// Spoken, not shown: with the suffix it forms the accessible name of a source's switch, whose row
// carries no title of its own. Both inner spaces are needed around the source's name.
inline const QString lookForPrefix = QStringLiteral("Look for ");
inline const QString lookForSuffix = QStringLiteral(" sessions");
inline const QString folderSeparator = QStringLiteral(", ");
inline const QString showSubagents = QStringLiteral("Show subagent sessions");
inline const QString showSubagentsDetail = QStringLiteral("Sessions an agent started on its own, inside a bigger one.");
// Account card.
inline const QString accountCard = QStringLiteral("Account");
inline const QString accountSymbol = QStringLiteral("person.crop.circle.fill");
inline const QString signedIn = QStringLiteral("Signed in");
// The account card shows this sentence or the next one, depending on the model's demo flag.
inline const QString demoSentence = QStringLiteral("Demo: signing out shows the sign-in screen. Nothing is sent.");
inline const QString signedInSentence = QStringLiteral(
    "Signed in on this computer. Signing out removes this computer's access; what you've sent stays on Vellumtide.");
// Used twice, on the account card's button and on the confirming button of the question, so both
// read alike.
inline const QString signOut = QStringLiteral("Sign out");
inline const QString confirmTitle = QStringLiteral("Sign out of Vellumtide on this computer?");
inline const QString confirmMessage =
    QStringLiteral("You can sign in again any time. Sessions you've already sent stay on Vellumtide.");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString managePrefix = QStringLiteral("Manage your account on ");
inline const QString manageSymbol = QStringLiteral("arrow.up.right.square");
// The leading slash is required: QUrl treats a host followed by a path without one as invalid.
inline const QString settingsPath = QStringLiteral("/settings");
inline const QString notSignedIn = QStringLiteral("Not signed in");
inline const QString notSignedInDetail =
    QStringLiteral("Sign in to send sessions and see your balance, offers and payouts.");
inline const QString signIn = QStringLiteral("Sign in");
// Privacy note.
inline const QString privacySymbol = QStringLiteral("lock");
// The two literals join into one, and the space before the break keeps "computer" and "until"
// apart.
inline const QString privacy = QStringLiteral(
    "Vellumtide reads session files only to list them and to send the ones you choose. Nothing leaves your computer "
    "until you send it.");

}  // namespace vt::SettingsStrings
