/*
 * Holds the page's wording as shared constants, so that widgets and presenters take their text
 * from one place. Many sentences are split around a value: a piece ending in Lead goes before it
 * and one ending in Tail after it, and the callers join them with no space of their own. The
 * spaces at the inner edges are therefore part of the text, and trimming one would run words
 * together.
 */
#pragma once

#include <QString>

// Every text of the Payouts page, its history and the payout details card.
namespace vt::PayoutsStrings {

inline const QString title = QStringLiteral("Payouts");
inline const QString subtitle = QStringLiteral("Gift cards from Tremendous, sent to your email");
inline const QString refresh = QStringLiteral("Refresh");
// Said to a screen reader on Refresh when its reload has ended well.
inline const QString refreshed = QStringLiteral("Refreshed");
// The error text is appended directly, hence the colon and the trailing space.
inline const QString couldNotRefresh = QStringLiteral("Couldn't refresh: ");
inline const QString tryAgain = QStringLiteral("Try again");
inline const QString failedTitle = QStringLiteral("Your payouts couldn't load");

// Redeem card.
inline const QString readyToRedeem = QStringLiteral("Ready to redeem");
inline const QString redeem = QStringLiteral("Redeem");
// Replaces the Redeem label as soon as the overview has a positive retry amount.
inline const QString retryPayout = QStringLiteral("Retry payout");
inline const QString redeeming = QStringLiteral("Redeeming…");
inline const QString testAccountNote = QStringLiteral("Payouts are turned off for this test account.");
// The amount to retry goes between this and the tail, in the display currency.
inline const QString retryLead = QStringLiteral("A payout of ");
inline const QString retryTail = QStringLiteral(" wasn't confirmed. Retrying is safe and won't pay twice.");
// The word "below" holds only while the name editor comes after this note on the page.
inline const QString addNameNote = QStringLiteral("Add the name for your gift card below, then you can redeem.");
inline const QString reachedLead = QStringLiteral("You've reached your ");
inline const QString reachedTail = QStringLiteral(" threshold. Redeem whenever you like.");
// Starts with a space because an amount opens the sentence: 700 cents short of 2500 reads, in US
// dollars, "$7 more to reach your $25 threshold."
inline const QString moreLead = QStringLiteral(" more to reach your ");
inline const QString moreTail = QStringLiteral(" threshold.");
inline const QString referralLead = QStringLiteral("Includes ");
inline const QString referralTail = QStringLiteral(" in referral credit");
// Has no matching lead, as the amount itself begins the badge.
inline const QString takenBackTail = QStringLiteral(" taken back after review");
inline const QString expiryLead = QStringLiteral("Your oldest earnings expire on ");
inline const QString expiryTail = QStringLiteral(" if not redeemed.");

// Confirmation.
inline const QString confirmPlain = QStringLiteral("Redeem your balance?");
// Used once an overview supplies an amount; until then the plain question above stands in.
inline const QString confirmLead = QStringLiteral("Redeem ");
inline const QString confirmTail = QStringLiteral(" as a gift card?");
inline const QString confirmMessage = QStringLiteral(
    "Tremendous emails a gift card link to your Vellumtide email once the payout is approved. You choose the gift "
    "card from that email.");
inline const QString cancel = QStringLiteral("Cancel");

// History.
inline const QString history = QStringLiteral("Payout history");
inline const QString noPayoutsTitle = QStringLiteral("No payouts yet");
inline const QString noPayoutsMessage =
    QStringLiteral("Once your balance reaches your threshold, redeem it here and it shows up in this list.");
inline const QString requested = QStringLiteral("Requested ");
// In lower case, unlike the text before it, so that it can continue a line rather than open one.
inline const QString delivered = QStringLiteral("delivered ");
inline const QString partSeparator = QStringLiteral(" · ");

// Payout details.
inline const QString details = QStringLiteral("Payout details");
// Serves both as the visible heading and as the name field's accessible name, so a change here
// alters what a screen reader says too.
inline const QString nameHeading = QStringLiteral("Name on the gift card");
// Said to a screen reader: a change of threshold that failed, ending on the
// chip still in force; a key refused while a change is saved.
inline const QString thresholdStays = QStringLiteral("Payout threshold stays at ");
// The card adds the title of the waiting chip and a full stop, so this ends in a space: "Still
// saving your payout threshold of $50."
inline const QString thresholdStillSaving = QStringLiteral("Still saving your payout threshold of ");
inline const QString namePlaceholder = QStringLiteral("Your full name");
inline const QString save = QStringLiteral("Save");
inline const QString change = QStringLiteral("Change");
inline const QString nameNote =
    QStringLiteral("Only a name: no bank details. You choose the gift card from Tremendous's email.");
inline const QString redeemAt = QStringLiteral("Redeem at");
// Chosen when the display currency is US dollars, where a converted amount would only repeat the
// chip.
inline const QString thresholdNote = QStringLiteral("You can redeem once your balance reaches this amount.");
inline const QString thresholdAboutLead =
    QStringLiteral("You can redeem once your balance reaches this amount (about ");
// Closes the bracket that the lead opens; the two must be edited together.
inline const QString thresholdAboutTail = QStringLiteral(" today).");

// Footer.
inline const QString openOn = QStringLiteral("Open payouts on ");
// A path without a host, so it cannot be opened as it stands.
inline const QString webPage = QStringLiteral("/payouts");

}  // namespace vt::PayoutsStrings
