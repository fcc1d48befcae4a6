/*
 * Keeps the wording of the submission views in one place, as inline constants shared by the files
 * that include them. Some are only pieces that get joined with other text at run time, so their
 * spaces and quotation marks are part of the final sentence. Others also serve as accessible names
 * or descriptions, so changing them alters what a screen reader says.
 */
#pragma once

#include <QString>

// Every text of the submission rows, their details and the Submissions page.
namespace vt::SubmissionsStrings {

inline const QString title = QStringLiteral("Submissions");
inline const QString subtitle = QStringLiteral("Everything you've sent, and where it stands");
inline const QString searchPrompt = QStringLiteral("Search submissions");
inline const QString refresh = QStringLiteral("Refresh");
// Said to a screen reader on Refresh when its reload has ended well.
inline const QString refreshed = QStringLiteral("Refreshed");
// SubmissionsPresenter::notice puts the error text straight after this, so the closing space
// belongs here.
inline const QString couldNotRefresh = QStringLiteral("Couldn't refresh: ");
inline const QString tryAgain = QStringLiteral("Try again");
inline const QString loadMore = QStringLiteral("Load more");
inline const QString loading = QStringLiteral("Loading…");
// Accessible description of a closed row, while an open one gets hidesDetails: it tells what a
// click will do, not the present state.
inline const QString showsDetails = QStringLiteral("Shows the details");
inline const QString hidesDetails = QStringLiteral("Hides the details");

// Group chips.
inline const QString groupAll = QStringLiteral("All");
// groupFromTitle looks these titles up in reverse, so the five must stay different from one
// another.
inline const QString groupReview = QStringLiteral("In review");
inline const QString groupOffers = QStringLiteral("Offers");
inline const QString groupPaid = QStringLiteral("Paid");
inline const QString groupClosed = QStringLiteral("Not accepted");

// Badge labels that are not the humanised status.
inline const QString offerReady = QStringLiteral("Offer ready");
// Shown for "upload_failed", which would otherwise read "Upload Failed".
inline const QString errorUploading = QStringLiteral("Error uploading");
inline const QString accruing = QStringLiteral("Accruing");
inline const QString deleting = QStringLiteral("Deleting");
inline const QString deleted = QStringLiteral("Deleted");

// The line and the details.
inline const QString subagentMark = QStringLiteral("· Subagent");
inline const QString timeLead = QStringLiteral("· ");
inline const QString statusLabel = QStringLiteral("Status");
inline const QString sentLabel = QStringLiteral("Sent");
inline const QString offerLabel = QStringLiteral("Offer");
// Takes the offer's place in the details when there is none; the line hides its amount instead.
inline const QString notPriced = QStringLiteral("Not priced yet");
inline const QString copyID = QStringLiteral("Copy ID");
inline const QString copied = QStringLiteral("Copied the submission ID.");
inline const QString copiedSymbol = QStringLiteral("doc.on.doc.fill");
inline const QString openOn = QStringLiteral("Open on ");
inline const QString webPage = QStringLiteral("/submissions");

// Empty states.
inline const QString failedTitle = QStringLiteral("Your submissions couldn't load");
inline const QString nothingTitle = QStringLiteral("Nothing sent yet");
inline const QString nothingMessage =
    QStringLiteral("Sessions you send show here, with where they are in review and what they're offered.");
inline const QString reviewSessions = QStringLiteral("Review sessions");
inline const QString noMatchesTitle = QStringLiteral("No matches");
// The lead opens the quotation mark and the tail closes it around the search text, so change the
// two together.
inline const QString noMatchesLead = QStringLiteral("No submission matches “");
inline const QString noMatchesTail = QStringLiteral("”.");
inline const QString clearSearch = QStringLiteral("Clear search");
// With the "Offers" chip selected, the two pieces give: Nothing in “Offers”.
inline const QString nothingInLead = QStringLiteral("Nothing in “");
inline const QString nothingInTail = QStringLiteral("”");
inline const QString nothingInMessage = QStringLiteral("None of your submissions are here right now.");
inline const QString showAll = QStringLiteral("Show all");

}  // namespace vt::SubmissionsStrings
