/*
 * Makes ready-filled data for tests and screenshots: sessions, rows, offers, submissions, payouts
 * and chats. Values come from arguments, loop counters and constants, so the same call gives the
 * same data each time. Larger pieces build on smaller ones: session() and identity() feed row(),
 * row() feeds rowsInEveryState(), and offer() feeds summary(). Only signedInWithDashboard() writes
 * to a model.
 */
#include "app/support/ModelSeed.h"

#include <chrono>

namespace vt::test::seed {

namespace {

// A fixed moment, so screenshots and orders never depend on the day the test runs.
const Instant fixedTime = Instant{std::chrono::sys_days{std::chrono::year{2026} / 3 / 14}} + std::chrono::hours(9);

// These names become folder and file names in rowsInEveryState(), so changing one moves that row's
// path. A kind without a case ends up as "unknown", and two such kinds would share a path.
std::string stateName(SessionRow::State::Kind kind) {
    using Kind = SessionRow::State::Kind;
    switch (kind) {
    case Kind::reading: return "reading";
    case Kind::unreadable: return "unreadable";
    case Kind::tooLarge: return "toolarge";
    case Kind::notASession: return "notasession";
    case Kind::ready: return "ready";
    case Kind::grown: return "grown";
    case Kind::flagged: return "flagged";
    case Kind::sent: return "sent";
    case Kind::duplicate: return "duplicate";
    case Kind::uploading: return "uploading";
    case Kind::failed: return "failed";
    }
    return "unknown";
}

}  // namespace

// Nothing is read from disk: the path need not exist, and the size is whatever the caller says.
DiscoveredSession session(const std::filesystem::path& url, SessionSource source, bool subagentByPath,
                          int64_t byteSize) {
    DiscoveredSession found;
    found.source = source;
    found.url = url;
    found.isSubagentByPath = subagentByPath;
    found.modified = fixedTime;
    found.byteSize = byteSize;
    return found;
}

// Apart from the subagent fields and the title, each call gives the same values, so rows built
// from it share one sessionId and one hash. A test that tells sessions apart by these must
// overwrite them.
SessionIdentity identity(bool subagent, std::string title) {
    SessionIdentity read;
    read.source = "claude_code";
    read.sessionId = "session-1";
    if (subagent) read.agentId = "agent-1";
    read.isSubagentByContent = subagent;
    read.contentSha256 = std::string(64, 'a');
    read.byteSize = 4096;
    read.lineCount = 12;
    read.messageCount = 2;
    read.title = std::move(title);
    return read;
}

ValueEstimate eligibleEstimate(int64_t lowCents, int64_t highCents) {
    return ValueEstimate(true, std::nullopt, lowCents, highCents, {"Long, detailed session"}, {}, true);
}

ValueEstimate ineligibleEstimate(std::optional<std::string> reason) {
    return ValueEstimate(false, std::move(reason), 0, 0, {}, {}, true);
}

SessionRow row(const std::filesystem::path& url, SessionRow::State state, ValueEstimate estimate,
               SessionSource source) {
    using Kind = SessionRow::State::Kind;
    SessionRow made;
    made.session = session(url, source);
    // Rows still being read, unreadable or too large carry no identity, while notASession keeps
    // one. The kind has to be tested here because the state is moved from just below.
    if (state.kind != Kind::reading && state.kind != Kind::unreadable && state.kind != Kind::tooLarge)
        made.identity = identity();
    made.state = std::move(state);
    made.estimate = std::move(estimate);
    return made;
}

std::vector<SessionRow> rowsInEveryState(const std::filesystem::path& folder) {
    using State = SessionRow::State;
    const std::vector<std::pair<State, bool>> states = {
        {State::reading(), false},
        {State::unreadable(), false},
        {State::notASession(), false},
        {State::ready(), true},
        {State::grown(), true},
        {State::flagged({"secrets"}), true},
        {State::sent(std::string("upload-1")), true},
        {State::duplicate(), true},
        {State::uploading(0.4), true},
        {State::failed("The upload didn't finish. Check your connection and try again."), true},
        {State::tooLarge(), false},
    };
    std::vector<SessionRow> rows;
    int64_t cents = 100;
    for (const auto& [state, priced] : states) {
        const std::string name = stateName(state.kind);
        const auto url = folder / "projects" / ("-home-ann-code-" + name) / (name + ".jsonl");
        rows.push_back(row(url, state, priced ? eligibleEstimate(cents, cents * 3) : ValueEstimate::pending()));
        // Advances for unpriced rows too, so a price depends on the row's place: ready, the
        // fourth, gets 400 to 1200 cents and failed, the tenth, 1000 to 3000. Inserting a state
        // shifts the prices after it.
        cents += 100;
    }
    return rows;
}

Summary::Offer offer(const std::string& id, int64_t cents, std::string title) {
    Summary::Offer made;
    made.trajectory_id = id;
    made.source = "claude_code";
    made.title = std::move(title);
    made.offered_cents = cents;
    made.respond_by = "2026-03-21T09:00:00Z";
    return made;
}

Summary summary(int64_t balanceCents, int offerCount) {
    Summary made;
    made.balance_cents = balanceCents;
    made.paid_cents = 50000;
    made.threshold_cents = 2000;
    made.in_review_cents = 1500;
    made.in_review_count = 3;
    // Offers count from 1, so three of them are worth 250, 500 and 750 cents. The balance is not
    // worked out from them.
    for (int i = 1; i <= offerCount; ++i) made.offers.push_back(offer("offer-" + std::to_string(i), 250 * i));
    return made;
}

// Odd numbers are claude_code and even ones codex. With first at 1, four submissions alternate
// between the two and offer 100 to 400 cents; a next page starting at 5 repeats no id.
std::vector<Submission> submissions(int count, int first) {
    std::vector<Submission> made;
    for (int i = first; i < first + count; ++i) {
        Submission submission;
        submission.id = "submission-" + std::to_string(i);
        submission.source = i % 2 ? "claude_code" : "codex";
        submission.title = "Session " + std::to_string(i);
        submission.status = "accepted";
        submission.offered_cents = 100 * i;
        submission.is_subagent = false;
        submission.created_at = "2026-03-14T09:00:00Z";
        made.push_back(std::move(submission));
    }
    return made;
}

PayoutOverview payouts(int64_t redeemableCents, int historyCount) {
    PayoutOverview made;
    made.threshold_cents = 2000;
    made.thresholds_cents = {1000, 2000, 5000, 10000};
    made.recipient_name = "Ann Example";
    made.redeemable_cents = redeemableCents;
    made.owed_cents = redeemableCents;
    // The threshold itself is enough: 2000 cents can be redeemed, 1999 cannot.
    made.can_redeem = redeemableCents >= made.threshold_cents;
    for (int i = 1; i <= historyCount; ++i) {
        PayoutOverview::Record record;
        record.id = "payout-" + std::to_string(i);
        record.amount_cents = 1000 * i;
        record.currency = "USD";
        record.status = "delivered";
        record.label = "Delivered";
        record.color = "green";
        record.detail = "Gift card";
        record.created_at = "2026-03-01T09:00:00Z";
        record.delivered_at = "2026-03-02T09:00:00Z";
        made.history.push_back(std::move(record));
    }
    return made;
}

std::vector<ChatRow> chatRows(int count, const std::string& platform) {
    std::vector<ChatRow> rows;
    for (int i = 0; i < count; ++i) {
        ChatRow chat;
        // Keys count from 0 and titles from 1, so the first chat has the key "0:conversation-0"
        // and the title "Conversation 1".
        chat.key = std::to_string(i) + ":conversation-" + std::to_string(i);
        chat.platform = platform;
        chat.title = "Conversation " + std::to_string(i + 1);
        chat.preview = "How do I read a large file in chunks?";
        chat.updatedAt = "2026-03-14T09:00:00Z";
        chat.stats = ChatRow::Stats{6, 3, 0, 1800};
        chat.filename = platform + "-conversation-" + std::to_string(i) + ".jsonl";
        chat.jsonl = "{\"format\":\"vellumtide.chat.v1\"}\n";
        rows.push_back(std::move(chat));
    }
    return rows;
}

// Gives the model a first page of five submissions with no more to come and loading switched off,
// so the dashboard counts as loaded without a request to the service.
void signedInWithDashboard(AppModel& model) {
    model.setSignedIn(true);
    model.setAccountEmail(QStringLiteral("ann@example.com"));
    model.setSummary(summary());
    model.setSubmissions(submissions(5));
    model.setSubmissionsPage(1);
    model.setSubmissionsHasMore(false);
    model.setDashboardLoading(false);
}

}  // namespace vt::test::seed
