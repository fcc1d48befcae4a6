/*
 * Holds the wording of the Sources page as constants that the page's code reads by name: headings,
 * badges, card actions, the extension callout and the store help. Each constant is an inline
 * variable, so the source files that include this header share one object per text. Texts with a
 * %1 are templates, and that place must be filled before they are shown.
 */
#pragma once

#include <QString>

// Every text the Sources page shows, in one place. Linux wording ("computer",
// "Show in Folder") is applied here and nowhere else.
namespace vt::SourcesStrings {

inline const QString title = QStringLiteral("Sources");
inline const QString subtitle = QStringLiteral("Where your sessions and chats come from");

// On this computer.
inline const QString localTitle = QStringLiteral("On this computer");
inline const QString localSubtitle =
    QStringLiteral("Found automatically. Nothing leaves your computer until you send it.");
inline const QString badgeOff = QStringLiteral("Off");
inline const QString badgeNotFound = QStringLiteral("Not found on this computer");
// One and many are separate templates and both keep the %1, so a count of 1 still reads "1
// session".
inline const QString sessionCountOne = QStringLiteral("%1 session");
inline const QString sessionCountMany = QStringLiteral("%1 sessions");
inline const QString switchName = QStringLiteral("Look for %1 sessions");
inline const QString viewSessions = QStringLiteral("View sessions");
inline const QString showInFolder = QStringLiteral("Show in Folder");

// In your browser.
inline const QString browserTitle = QStringLiteral("In your browser");
inline const QString browserSubtitle = QStringLiteral("Chats from AI sites, captured by the Vellumtide extension.");
inline const QString calloutTitle = QStringLiteral("Add the Vellumtide browser extension");
inline const QString calloutMessage = QStringLiteral(
    "It shows an estimate on each chat, and sends the ones you choose. Chats you send appear under Submissions.");
inline const QString addToChrome = QStringLiteral("Add to Chrome");
inline const QString addToFirefox = QStringLiteral("Add to Firefox");
// The place takes a store's name: with chromeStore in it the text reads "Opens the Chrome Web
// Store page".
inline const QString storeHelp = QStringLiteral("Opens the %1 page");
inline const QString chromeStore = QStringLiteral("Chrome Web Store");
inline const QString firefoxStore = QStringLiteral("Firefox Add-ons");
inline const QString browserExtension = QStringLiteral("Browser extension");
inline const QString sentCount = QStringLiteral("%1 sent");
inline const QString sentCountMore = QStringLiteral("%1+ sent");
inline const QString seeSubmissions = QStringLiteral("See submissions");

}  // namespace vt::SourcesStrings
