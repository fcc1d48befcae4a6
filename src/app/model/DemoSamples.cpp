/*
 * Holds the demo account's JSON documents as templates and makes them current by filling in their
 * time marks. stamped() copies a template through and hands the content of each pair of double
 * braces to expand(), which splits it at the colon, has span() read the length, and formats the
 * result with internetTime() or dayText(). A mark that fails at any of these steps comes back as
 * nothing and is copied unchanged. The two empty-account documents hold no marks and skip all
 * this. Times are UTC in whole seconds, and nothing is kept between calls.
 */
#include "model/DemoSamples.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>

namespace vt::DemoSamples {

namespace {

using namespace std::chrono;

// The figures and ids below are what the demo's acceptance and payout
// simulations count on (balance 1840, offers d1 and d2, threshold 2500, ...).
constexpr std::string_view kSummary = R"({
  "balance_cents": 1840,
  "paid_cents": 5200,
  "threshold_cents": 2500,
  "in_review_cents": 960,
  "in_review_count": 4,
  "offers": [
    {"trajectory_id": "d1", "source": "claude_code", "title": "Add a dark mode toggle",
     "offered_cents": 320, "payout_cents": 320, "respond_by": "{{in:6d21h}}", "on_hold": false},
    {"trajectory_id": "d2", "source": "codex", "title": "Fix the flaky date test",
     "offered_cents": 180, "payout_cents": null, "respond_by": "{{in:4d9h}}", "on_hold": true}
  ]
})";

// The zero in paid_cents matters beyond display: DemoAccount::loadNormalDashboard() takes it as
// the sign that the loaded summary is not the normal sample, and reads that one again.
constexpr std::string_view kEmptySummary = R"({
  "balance_cents": 0,
  "paid_cents": 0,
  "threshold_cents": 2500,
  "in_review_cents": 0,
  "in_review_count": 0,
  "offers": []
})";

// Newest first, as the service sends them; every status of the earnings
// screens' badge table appears once, "uploaded" standing for the unlisted ones.
constexpr std::string_view kSubmissions = R"([
  {"id": "s1", "source": "claude_code", "title": "Add a dark mode toggle", "status": "accepted",
   "quote_status": "pending", "offered_cents": 320, "is_subagent": false, "created_at": "{{ago:1d2h14m}}"},
  {"id": "s2", "source": "codex", "title": "Fix the flaky date test", "status": "priced",
   "quote_status": null, "offered_cents": 180, "is_subagent": false, "created_at": "{{ago:2d1h40m}}"},
  {"id": "s3", "source": "cursor", "title": "Rename the helper", "status": "uploaded",
   "quote_status": null, "offered_cents": null, "is_subagent": false, "created_at": "{{ago:2d3h5m}}"},
  {"id": "s4", "source": "chatgpt", "title": "Budget model", "status": "paid",
   "quote_status": null, "offered_cents": 250, "is_subagent": false, "created_at": "{{ago:11d4h30m}}"},
  {"id": "s5", "source": "claude_code", "title": "Refactor the queue", "status": "rejected",
   "quote_status": null, "offered_cents": null, "is_subagent": false, "created_at": "{{ago:13d6h2m}}"},
  {"id": "s6", "source": "codex", "title": "Migrate the settings store to JSON", "status": "prepared",
   "quote_status": null, "offered_cents": null, "is_subagent": true, "created_at": "{{ago:13d20h41m}}"},
  {"id": "s7", "source": "claude_chat", "title": "Plan a week of meals", "status": "received",
   "quote_status": null, "offered_cents": null, "is_subagent": false, "created_at": "{{ago:15d2h10m}}"},
  {"id": "s8", "source": "cursor", "title": "Speed up the image grid", "status": "accrued",
   "quote_status": null, "offered_cents": 410, "is_subagent": false, "created_at": "{{ago:16d5h33m}}"},
  {"id": "s9", "source": "grok", "title": "Explain the new tax brackets", "status": "accepted",
   "quote_status": null, "offered_cents": 140, "is_subagent": false, "created_at": "{{ago:18d1h12m}}"},
  {"id": "s10", "source": "claude_code", "title": "Port the command line tool to async", "status": "payout_queued",
   "quote_status": null, "offered_cents": 560, "is_subagent": false, "created_at": "{{ago:19d7h48m}}"},
  {"id": "s11", "source": "deepseek", "title": "Prove the loop invariant", "status": "queued",
   "quote_status": null, "offered_cents": 210, "is_subagent": false, "created_at": "{{ago:21d3h5m}}"},
  {"id": "s12", "source": "codex", "title": "Add retries to the sync client", "status": "batched",
   "quote_status": null, "offered_cents": 380, "is_subagent": false, "created_at": "{{ago:23d9h26m}}"},
  {"id": "s13", "source": "chatgpt", "title": "Draft a cover letter", "status": "completed",
   "quote_status": null, "offered_cents": 150, "is_subagent": false, "created_at": "{{ago:26d4h51m}}"},
  {"id": "s14", "source": "cursor", "title": "Untangle the build scripts", "status": "quarantined",
   "quote_status": null, "offered_cents": null, "is_subagent": false, "created_at": "{{ago:28d8h14m}}"},
  {"id": "s15", "source": "gemini", "title": "Summarise a research paper", "status": "failed",
   "quote_status": null, "offered_cents": null, "is_subagent": false, "created_at": "{{ago:31d2h39m}}"},
  {"id": "s16", "source": "claude_code", "title": "Swap the logger", "status": "cancelled",
   "quote_status": null, "offered_cents": 90, "is_subagent": true, "created_at": "{{ago:34d6h3m}}"},
  {"id": "s17", "source": "codex", "title": "Tidy the migration files", "status": "expired",
   "quote_status": null, "offered_cents": 120, "is_subagent": false, "created_at": "{{ago:38d1h57m}}"},
  {"id": "s18", "source": "claude_chat", "title": "Rewrite the onboarding email", "status": "deleted",
   "quote_status": null, "offered_cents": null, "is_subagent": false, "created_at": "{{ago:42d5h22m}}"},
  {"id": "s19", "source": "grok", "title": "Debug a date regex", "status": "denied",
   "quote_status": null, "offered_cents": null, "is_subagent": false, "created_at": "{{ago:47d3h44m}}"},
  {"id": "s20", "source": "cursor", "title": "Index the search table", "status": "upload_failed",
   "quote_status": null, "offered_cents": null, "is_subagent": false, "created_at": "{{ago:52d7h8m}}"},
  {"id": "s21", "source": "deepseek", "title": "Translate the release notes", "status": "deletion_pending",
   "quote_status": null, "offered_cents": null, "is_subagent": false, "created_at": "{{ago:58d4h31m}}"}
])";

// Newest first; every badge colour of the payout history appears (gold is
// outside the colour table and shows the warning colours), running and
// finished payouts, delivered and undelivered, and one outside US dollars.
constexpr std::string_view kPayouts = R"({
  "threshold_cents": 2500,
  "thresholds_cents": [2500, 5000, 10000],
  "recipient_name": "Robin Sample",
  "redeemable_cents": 1840,
  "owed_cents": 0,
  "referral_credit_cents": 0,
  "retry_cents": 0,
  "can_redeem": false,
  "test_account": false,
  "nearest_deadline": "{{date:165d}}",
  "history": [
    {"id": "p5", "amount_cents": 1200, "currency": "USD", "status": "queued", "label": "Queued",
     "color": "purple", "detail": "Your redemption goes out with the next daily batch.",
     "in_progress": true, "created_at": "{{ago:1d5h12m}}", "delivered_at": null},
    {"id": "p2", "amount_cents": 2500, "currency": "USD", "status": "processing", "label": "Awaiting approval",
     "color": "gold", "detail": "We review every redemption before it's released. Once approved, Tremendous emails your reward link.",
     "in_progress": true, "created_at": "{{ago:3d2h40m}}", "delivered_at": null},
    {"id": "p4", "amount_cents": 1000, "currency": "USD", "status": "retrying", "label": "Retrying",
     "color": "orange", "detail": "The first delivery didn't go through, so Tremendous is sending it again.",
     "in_progress": true, "created_at": "{{ago:9d6h18m}}", "delivered_at": null},
    {"id": "p1", "amount_cents": 2700, "currency": "USD", "status": "paid", "label": "Sent",
     "color": "green", "detail": "Delivered to your email. Open the email from Tremendous to choose your gift card.",
     "in_progress": false, "created_at": "{{ago:29d3h}}", "delivered_at": "{{ago:28d1h45m}}"},
    {"id": "p3", "amount_cents": 1500, "currency": "USD", "status": "failed", "label": "Couldn't deliver",
     "color": "red", "detail": "The reward email bounced. The amount went back to your balance.",
     "in_progress": false, "created_at": "{{ago:52d7h26m}}", "delivered_at": null},
    {"id": "p6", "amount_cents": 2500, "currency": "USD", "status": "claimed", "label": "Redeemed",
     "color": "blue", "detail": "You chose your gift card from the Tremendous email.",
     "in_progress": false, "created_at": "{{ago:74d4h3m}}", "delivered_at": "{{ago:73d22h50m}}"},
    {"id": "p7", "amount_cents": 3400, "currency": "CAD", "status": "paid", "label": "Sent in CAD",
     "color": "sky", "detail": "Delivered to your email as a Canadian-dollar gift card.",
     "in_progress": false, "created_at": "{{ago:96d5h31m}}", "delivered_at": "{{ago:95d23h8m}}"}
  ]
})";

// The figures agree with the rule in DemoAccount::demoPayoutChange(): no name, and 0 redeemable
// against a threshold of 2500, so can_redeem is false.
constexpr std::string_view kEmptyPayouts = R"({
  "threshold_cents": 2500,
  "thresholds_cents": [2500, 5000, 10000],
  "recipient_name": null,
  "redeemable_cents": 0,
  "owed_cents": 0,
  "referral_credit_cents": 0,
  "retry_cents": 0,
  "can_redeem": false,
  "test_account": false,
  "nearest_deadline": null,
  "history": []
})";

// "2d3h15m" as a duration; nothing when it does not read.
std::optional<seconds> span(std::string_view text) {
    // Refused here because the loop below would not run and would report an empty length as zero
    // seconds.
    if (text.empty()) return std::nullopt;
    // The parts add up in seconds: "2d3h15m" is 172800 + 10800 + 900 = 184500. Order is not
    // checked and a unit may repeat, so "1h1h" reads as two hours.
    seconds total{0};
    while (!text.empty()) {
        long long amount = 0;
        // from_chars works on a pointer range, so the view needs no terminator. On success `end`
        // points at the first character after the digits, which should be the unit.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
        // Also catches a number without a unit, such as "15". The check must come before the
        // switch, which reads *end and would otherwise look past the text. Digits too large for
        // the type arrive here as an error.
        if (error != std::errc() || end == text.data() + text.size()) return std::nullopt;
        switch (*end) {
            case 'd': total += days(amount); break;
            case 'h': total += hours(amount); break;
            case 'm': total += minutes(amount); break;
            // Seconds have no letter of their own, so "30s" makes the whole length unreadable.
            default: return std::nullopt;
        }
        // Drops the digits and their unit letter: "2d3h15m" leaves "3h15m" for the next round.
        text.remove_prefix(static_cast<size_t>(end - text.data()) + 1);
    }
    return total;
}

std::string dayText(sys_days day) {
    // The conversion from a day count does the calendar work, leap years included.
    const year_month_day date{day};
    // A four-digit year makes ten characters, such as "2026-12-16", plus the terminator.
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return out;
}

std::string internetTime(sys_seconds when) {
    // The day is floored and not truncated, so the remainder is never negative, even for a time
    // before 1970. For example, 184500 seconds after the epoch is day 2 with 11700 seconds left,
    // which gives "1970-01-03T03:15:00Z".
    const auto day = floor<days>(when);
    const hh_mm_ss time{when - day};
    char out[16];
    // The "Z" is right without any conversion, because sys_seconds counts in UTC.
    std::snprintf(out, sizeof out, "T%02d:%02d:%02dZ", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return dayText(day) + out;
}

// The text of one mark's content ("ago:2d", "in:6d", "date:165d"), or nothing.
std::optional<std::string> expand(std::string_view mark, Instant now) {
    // The first colon parts the kind from the length. A mark without one is not a time mark.
    const auto colon = mark.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto kind = mark.substr(0, colon);
    // Read before the kind is known, since all three kinds take a length in the same form.
    const auto length = span(mark.substr(colon + 1));
    if (!length) return std::nullopt;
    // Fractions of a second are dropped before the arithmetic, so each mark in a document is
    // reckoned from the same whole second.
    const auto base = floor<seconds>(now);
    if (kind == "ago") return internetTime(base - *length);
    if (kind == "in") return internetTime(base + *length);
    // The length is added before the day is cut off, so hours can carry over midnight: at 20:00
    // UTC on 16 December, "date:5h" gives 17 December. The day is the UTC one, which may differ
    // from the user's local day.
    if (kind == "date") return dayText(floor<days>(base + *length));
    return std::nullopt;
}

}  // namespace

// Makes a single pass from left to right. Text put in for a mark goes straight to the output and
// is not searched for marks again.
std::string stamped(std::string_view text, Instant now) {
    std::string out;
    // Only a starting size: a date-time can be longer than the mark it replaces, and the string
    // then grows by itself.
    out.reserve(text.size());
    while (!text.empty()) {
        const auto open = text.find("{{");
        // When there is no opening, npos is carried over to `close`, so the one test below ends
        // the loop for a missing opening as well as a missing closing.
        const auto close = open == std::string_view::npos ? open : text.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        out.append(text.substr(0, open));
        // The content without its braces: for "{{ago:2d}}" at position 0 the closing is at 8, so
        // six characters from position 2 give "ago:2d".
        const auto mark = text.substr(open + 2, close - open - 2);
        if (const auto value = expand(mark, now)) {
            out += *value;
        } else {
            // The extra 2 takes in the closing braces, so the unread mark is copied whole.
            out.append(text.substr(open, close + 2 - open));
        }
        // Moves past the closing braces, so each round shortens the text and the loop must end.
        text.remove_prefix(close + 2);
    }
    // What is left after the last complete mark, including an opening that is never closed. A
    // template without marks is copied whole by this line alone.
    out.append(text);
    return out;
}

// Only the respond_by times depend on `now`; DemoAccount relies on the ids and amounts being the
// same at each call, as it rereads this document after every acceptance.
std::string summaryJSON(Instant now) {
    return stamped(kSummary, now);
}

std::string emptySummaryJSON() {
    return std::string(kEmptySummary);
}

// Only created_at varies between calls.
std::string submissionsJSON(Instant now) {
    return stamped(kSubmissions, now);
}

// Here marks of both the "ago" and "date" kinds are filled in: the history's times and
// nearest_deadline.
std::string payoutsJSON(Instant now) {
    return stamped(kPayouts, now);
}

std::string emptyPayoutsJSON() {
    return std::string(kEmptyPayouts);
}

}  // namespace vt::DemoSamples
