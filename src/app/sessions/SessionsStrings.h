/*
 * Holds the page's wording as constants, grouped by the part of the page that shows them. Some are
 * whole sentences, some are pieces that other text is joined to, and some hold a %1 to be filled
 * with QString::arg. Being inline, each constant is one object shared by all the files that
 * include the header, and QStringLiteral lays out its characters at compile time.
 */
#pragma once

#include <QString>

// Every text the Sessions page shows, in one place. Linux wording ("computer",
// "Show in Folder", "Ctrl+") is applied here and nowhere else.
namespace vt::SessionsStrings {

// Page and window.
inline const QString title = QStringLiteral("Sessions");
inline const QString searchPrompt = QStringLiteral("Search sessions");

// Status column.
inline const QString statusReading = QStringLiteral("Reading…");
inline const QString statusUnreadable = QStringLiteral("Can't read");
inline const QString statusTooLarge = QStringLiteral("Too large");
inline const QString statusTooShort = QStringLiteral("Too short");
// The minimum is written out in words, so this text has to change together with the rule it
// describes.
inline const QString statusTooShortHelp = QStringLiteral("Vellumtide needs at least two messages.");
inline const QString statusReady = QStringLiteral("Ready");
inline const QString statusGrown = QStringLiteral("New activity");
// Makes the same promise about payment as resendNote; the two need to stay in agreement.
inline const QString statusGrownHelp =
    QStringLiteral("Sent before; enough is new to send again. You're paid only for what's new.");
inline const QString statusFlagged = QStringLiteral("Flagged");
// Ends in a space because the reason is meant to follow directly. flaggedLead is the shorter form
// of the same lead.
inline const QString flaggedHelpLead = QStringLiteral("The content check flagged this session: ");
inline const QString statusSent = QStringLiteral("Sent");
// Reads the same as eligibilityAlreadySent but belongs to another column, so either can be
// reworded alone.
inline const QString statusDuplicate = QStringLiteral("Already sent");
inline const QString statusFailed = QStringLiteral("Not sent");

// Eligibility column.
inline const QString eligibilityChecking = QStringLiteral("Checking…");
inline const QString eligibilityEligible = QStringLiteral("Eligible");
inline const QString eligibilityEligibleHelp = QStringLiteral("Vellumtide would accept and price this session.");
inline const QString eligibilityNeedsReview = QStringLiteral("Needs review");
inline const QString eligibilityAlreadySent = QStringLiteral("Already sent");
inline const QString eligibilityAlreadySentHelp = QStringLiteral("You've sent this one.");
inline const QString eligibilityNotEligible = QStringLiteral("Not eligible");
// The demo never asks for estimates: its rows say so instead of waiting.
inline const QString eligibilityNotChecked = QStringLiteral("Not checked");
// Says in one cell's help what footerDemo says for the whole list; a change to what the demo does
// touches both.
inline const QString notPricedHelp =
    QStringLiteral("The demo sends nothing about your sessions to Vellumtide, so it doesn't check or price them.");
// A running program keeps the environment it was started with, so the text asks the user to quit
// before setting the variable.
inline const QString howToPrice =
    QStringLiteral("To see what they're worth, quit and start Vellumtide with VT_DEMO=0, then sign in.");

// Estimate column.
inline const QString estimateHelp = QStringLiteral("Likely offer, before review. The final offer can differ.");
// A dash rather than an empty text, so that a cell without a value does not look as if it were
// still to be filled.
inline const QString noValue = QStringLiteral("—");
inline const QString afterReview = QStringLiteral("After review");
inline const QString notPriced = QStringLiteral("Not priced");

// Table.
inline const QString columnSession = QStringLiteral("Session");
inline const QString columnEligibility = QStringLiteral("Eligibility");
inline const QString columnEstimate = QStringLiteral("Estimated earnings");
inline const QString columnActive = QStringLiteral("Last active");
inline const QString columnStatus = QStringLiteral("Status");
// Brings its own space on both sides, so the parts it joins must not add any.
inline const QString subtitleSeparator = QStringLiteral(" · ");
// Begins with a space and follows a number directly: 12 gives "12 messages". The wording is plural
// only.
inline const QString messagesSuffix = QStringLiteral(" messages");
inline const QString subagent = QStringLiteral("Subagent");
inline const QString menuSend = QStringLiteral("Send to Vellumtide");
inline const QString menuShowInFolder = QStringLiteral("Show in Folder");
inline const QString chipAll = QStringLiteral("All");

// Header.
inline const QString selectEligible = QStringLiteral("Select eligible");
inline const QString selectEligibleHelp = QStringLiteral("Select every session that's ready and eligible");
inline const QString refresh = QStringLiteral("Refresh");
// The shortcut is spelled out as plain text, so it does not follow a change of the key binding.
inline const QString refreshHelp = QStringLiteral("Look for new sessions (Ctrl+R)");
inline const QString send = QStringLiteral("Send");
// The count takes the place of %1: with 3 the label reads "Send 3". The plain label without a
// count is send.
inline const QString sendCount = QStringLiteral("Send %1");
inline const QString sending = QStringLiteral("Sending…");
inline const QString sendHelp = QStringLiteral("Send the selected sessions to Vellumtide for review");
inline const QString readingSessions = QStringLiteral("Reading sessions…");
// Follows a count directly, as in "3 selected", hence the leading space.
inline const QString selectedSuffix = QStringLiteral(" selected");
inline const QString nothingSelected = QStringLiteral("Nothing selected");
// Starts with the separator and ends in a space, so it can stand between two pieces: "3 selected",
// then this, then an amount.
inline const QString aboutLead = QStringLiteral(" · about ");
inline const QString nothingEligible = QStringLiteral("Nothing eligible to send right now");
inline const QString eligibleSuffix = QStringLiteral(" eligible to send");
inline const QString notPricedInDemo = QStringLiteral("The demo doesn't price your sessions");
inline const QString closeDetails = QStringLiteral("Close the details");

// Confirmation before sending flagged sessions.
inline const QString confirmTitle = QStringLiteral("Send sessions the content check flagged?");
// Adjacent literals are joined with nothing between them, so each piece that breaks inside a
// sentence has to end in its own space.
inline const QString confirmMessage = QStringLiteral(
    "They may contain content Vellumtide doesn't accept (sexual content, or content about minors). They get a "
    "stricter review, and may be rejected.");
inline const QString confirmSend = QStringLiteral("Send anyway");
inline const QString confirmCancel = QStringLiteral("Cancel");

// Empty states.
inline const QString notLookingTitle = QStringLiteral("Not looking anywhere");
inline const QString notLookingMessage =
    QStringLiteral("Turn on Codex, Claude Code or Cursor on the Sources page, and their sessions show here.");
inline const QString openSources = QStringLiteral("Open Sources");
inline const QString noMatchesTitle = QStringLiteral("No matches");
// The typed search goes between the quotation marks, which are part of the text: a search for abc
// reads "No session matches “abc”."
inline const QString noMatchesMessage = QStringLiteral("No session matches “%1”.");
inline const QString clearSearch = QStringLiteral("Clear search");
inline const QString noSessionsTitle = QStringLiteral("No sessions found");
inline const QString noSessionsMessage = QStringLiteral(
    "Vellumtide looks where Codex, Claude Code and Cursor keep their sessions. Use one of them, then refresh.");
// Takes a source's name, as the message below does: with Cursor the two read "No Cursor sessions"
// and "Vellumtide didn't find any Cursor sessions on this computer."
inline const QString noSourceSessionsTitle = QStringLiteral("No %1 sessions");
inline const QString noSourceSessionsMessage = QStringLiteral("Vellumtide didn't find any %1 sessions on this computer.");
inline const QString showAllSources = QStringLiteral("Show all sources");

// Footer.
inline const QString footerNote = QStringLiteral(
    "Estimates come from Vellumtide, priced the same way as your offers, before review. The offer you get can be "
    "higher or lower.");
// The leading space lets this be appended straight after footerNote. %1 stands where the currency
// is named.
inline const QString footerApproximate = QStringLiteral(" Amounts are in %1 at today's rate and are approximate.");
inline const QString footerDemo = QStringLiteral(
    "The demo lists the sessions on this computer but sends nothing about them to Vellumtide, so none is checked or "
    "priced.");

// Inspector.
inline const QString estimatedEarnings = QStringLiteral("Estimated earnings");
inline const QString estimateGuess =
    QStringLiteral("A guess from this computer, before review. The offer you get can be higher or lower.");
inline const QString workingOutEstimate = QStringLiteral("Working out an estimate…");
inline const QString contentCheck = QStringLiteral("Content check");
inline const QString flaggedLead = QStringLiteral("Flagged: ");
inline const QString reviewNote = QStringLiteral("You can still send it. It gets a stricter review and may be rejected.");
inline const QString alreadySentSession = QStringLiteral("You've already sent this session.");
inline const QString whyNotEligible = QStringLiteral("Why it's not eligible");
inline const QString basedOn = QStringLiteral("What it's based on");
inline const QString earnMore = QStringLiteral("To earn more");
// Shown as a full sentence, where statusGrown and its help give the same news in the table's
// shorter form.
inline const QString resendNote = QStringLiteral("You sent this before. You're paid only for what's new since then.");
inline const QString details = QStringLiteral("Details");
inline const QString messages = QStringLiteral("Messages");
inline const QString size = QStringLiteral("Size");
inline const QString active = QStringLiteral("Active");
inline const QString file = QStringLiteral("File");
// The bare sign without spaces, unlike subtitleSeparator, so any gap after it has to come from the
// layout.
inline const QString bullet = QStringLiteral("•");
inline const QString inspectorSend = QStringLiteral("Send to Vellumtide");
inline const QString showInFolder = QStringLiteral("Show in Folder");

}  // namespace vt::SessionsStrings
