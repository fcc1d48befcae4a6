/*
 * Holds the page's texts as inline constants, so all files that include them share one object per
 * text. Some are whole sentences; others are fragments to be joined, and there the leading and
 * trailing spaces count. Texts with %1 or %2 are templates in the form that QString::arg fills, so
 * a placeholder can't be dropped or renumbered without looking at the code that fills it.
 */
#pragma once

#include <QString>

// Every text the "Upload chats" page shows, in one place.
namespace vt::UploadChatsStrings {

// Page.
inline const QString title = QStringLiteral("Upload chats");
inline const QString subtitle =
    QStringLiteral("Sell conversations from ChatGPT, Claude, Gemini, Grok or DeepSeek from their data export");
inline const QString startOver = QStringLiteral("Start over");
inline const QString stepChooseApp = QStringLiteral("Choose the app");
// The trailing space is needed: guideHeading appends the guide's label directly, so "Claude" gives
// "Export your conversations from Claude".
inline const QString stepExportFrom = QStringLiteral("Export your conversations from ");
inline const QString stepAddExport = QStringLiteral("Add the export and pick conversations");
inline const QString stepConfirm = QStringLiteral("Confirm and upload");
inline const QString stepNumberSuffix = QStringLiteral(".");

// Intake.
inline const QString dropPrompt = QStringLiteral("Drop the export here");
// dropZone() puts the reading line together from this lead, the first file name or else
// readingTheExport, and the ellipsis. With no names it gives "Reading the export…".
inline const QString readingLead = QStringLiteral("Reading ");
inline const QString readingTheExport = QStringLiteral("the export");
inline const QString ellipsis = QStringLiteral("…");
// Stands between the names in the idle drop zone, as in "a.json, b.json".
inline const QString fileNameSeparator = QStringLiteral(", ");
inline const QString dropHint =
    QStringLiteral("The ZIP as downloaded, the unzipped folder, or the .json / .md files inside it");
inline const QString chooseFiles = QStringLiteral("Choose files…");
inline const QString chooserTitle = QStringLiteral("Choose your chat export");
// Qt's filter syntax: the space-separated patterns in the brackets decide which files are listed.
// UploadChatsView::choose passes this filter ahead of chooserAllFiles.
inline const QString chooserFilter = QStringLiteral("Chat exports (*.zip *.json *.html *.htm *.md *.markdown *.txt)");
inline const QString chooserAllFiles = QStringLiteral("All files (*)");
// The file chooser picks files only; folders come by drag and drop.
inline const QString chooserFolderNote = QStringLiteral("To add a folder, drag it onto this box.");
inline const QString linksTitle = QStringLiteral("Your conversations:");

// Conversation list.
inline const QString conversationOne = QStringLiteral("%1 conversation");
inline const QString conversationMany = QStringLiteral("%1 conversations");
// %1 is the number selected and %2 the limit: 3 and 50 give "3 selected · up to 50 at a time".
inline const QString selectedLine = QStringLiteral("%1 selected · up to %2 at a time");
inline const QString searchPrompt = QStringLiteral("Search your chats");
// The search field's clear button, named as on the other pages' searches.
inline const QString clearSearch = QStringLiteral("Clear search");
inline const QString selectAll = QStringLiteral("Select all");
// The number is part of the text, not a placeholder, so a change to the list's cap has to be made
// here as well.
inline const QString capNote = QStringLiteral("Showing the newest 500. Search to find others.");
inline const QString partSeparator = QStringLiteral(" · ");
inline const QString messageOne = QStringLiteral("%1 message");
inline const QString messageMany = QStringLiteral("%1 messages");
inline const QString toolCalls = QStringLiteral("%1 tool calls");
inline const QString tooShort = QStringLiteral("too short to submit");
// Brings its own separator, so it can follow other text without partSeparator.
inline const QString flagsTail = QStringLiteral(" · reviewed before any payment");
inline const QString openQuote = QStringLiteral("\u201C");
inline const QString closeQuote = QStringLiteral("\u201D");
inline const QString statusNotSent = QStringLiteral("Not sent");
inline const QString statusSent = QStringLiteral("Sent");
inline const QString statusAlreadySent = QStringLiteral("Already submitted");

// Confirm and send.
inline const QString explanation = QStringLiteral(
    "Each conversation uploads as its own submission. Vellumtide detects and removes secrets and personal data "
    "before any data is used. Also check for things detection can't recognize, like employer or client "
    "confidential information.");
inline const QString reviewed = QStringLiteral(
    "I reviewed the selected conversations and confirm they don't contain confidential information the automated "
    "scan wouldn't recognize.");
// %2 takes flaggedNounOne or flaggedNounMany, which carry the verb too: a count of 2 begins "2
// selected conversations are flagged".
inline const QString flaggedWarning = QStringLiteral(
    "%1 selected %2 flagged and will get a stricter review after upload; content that breaks the content policy "
    "isn't paid.");
inline const QString flaggedNounOne = QStringLiteral("conversation is");
inline const QString flaggedNounMany = QStringLiteral("conversations are");
inline const QString send = QStringLiteral("Send");
inline const QString sendCount = QStringLiteral("Send %1");
inline const QString sending = QStringLiteral("Sending…");
// Send waits while an export is read: the read replaces the conversations listed.
inline const QString sendWaitsForRead = QStringLiteral("Wait until the export has been read, then send.");

}  // namespace vt::UploadChatsStrings
