/*
 * Supplies the fake service with its default behaviour: canned JSON bodies and the routes that
 * return them. install() registers the routes on a FakeService, most of them through
 * authenticated(), which answers 401 unless the request carries the current bearer token. Three
 * kinds of reply are built per request instead of being fixed: estimates from the posted sessions,
 * the submissions page from the query, and the upload replies from an id. Since the fake tries
 * later routes first, a test can override any of these by adding its own.
 */
#include "support/FakeEndpoints.h"

#include "support/FakeService.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <string>

namespace vt::test::FakeEndpoints {

const char* const kEmail = "contributor@example.com";
// Also written out inside kCompleted, so the two have to change together.
const char* const kUploadId = "up_1";

const char* const kWhoami = R"({"email": "contributor@example.com", "name": "Ada"})";

// The second offer leaves out respond_by and on_hold and has a null payout, and "extra" is a
// member outside the offers, so one body covers full, sparse and unexpected input.
const char* const kSummary = R"({
  "balance_cents": 1250, "paid_cents": 4000, "threshold_cents": 2500,
  "in_review_cents": 300, "in_review_count": 2,
  "offers": [
    {"trajectory_id": "t_1", "source": "codex", "title": "Refactor parser", "offered_cents": 450,
     "payout_cents": 500, "respond_by": "2026-12-20T00:00:00Z", "on_hold": false},
    {"trajectory_id": "t_2", "source": "claude_code", "title": "Fix tests", "offered_cents": 120,
     "payout_cents": null}
  ],
  "extra": {"ignored": true}
})";

// The placeholder stands without quotes, so what replaces it must be a bare JSON number; pageOf()
// therefore returns nothing but digits. The second record omits several members and has fractional
// seconds in its time.
const char* const kSubmissionsPage = R"({
  "submissions": [
    {"id": "s_1", "source": "codex", "title": "Refactor parser", "status": "accepted",
     "quote_status": "pending", "offered_cents": 450, "is_subagent": false,
     "created_at": "2026-12-08T00:00:00Z"},
    {"id": "s_2", "source": "chatgpt", "title": "Trip plan", "status": "uploaded",
     "created_at": "2026-12-09T10:30:00.123Z"}
  ],
  "page": %PAGE%, "has_more": true
})";

const char* const kPayouts = R"({
  "threshold_cents": 2500, "thresholds_cents": [1000, 2500, 5000], "recipient_name": "Ada Lovelace",
  "redeemable_cents": 1250, "owed_cents": 0, "referral_credit_cents": 100, "retry_cents": 0,
  "can_redeem": true, "test_account": false, "nearest_deadline": null,
  "history": [
    {"id": "p_1", "amount_cents": 2500, "currency": "USD", "status": "delivered", "label": "Delivered",
     "color": "green", "detail": "Sent to your e-mail.", "in_progress": false,
     "created_at": "2026-11-01T00:00:00Z", "delivered_at": "2026-11-02T00:00:00Z"}
  ]
})";

const char* const kRedemption = R"({"sent": true, "amount_cents": 1250, "email": "contributor@example.com"})";
const char* const kSaved = R"({"saved": true})";
const char* const kAccepted = R"({"accepted": true})";
const char* const kRevoked = R"({"revoked": true})";
const char* const kCompleted = R"({"status": "complete", "id": "up_1"})";

namespace {

using Captures = std::vector<std::string>;

FakeReply unauthorized() {
    return FakeReply::json(401, R"({"error": "Not signed in."})");
}

// A route whose reply needs the bearer token.
void authenticated(FakeService& service, const std::string& method, const std::string& path,
                   std::function<FakeReply(const RecordedRequest&, const Captures&)> make) {
    // The service is captured by reference, which holds because it owns the route and so outlives
    // it. The token is compared when a request arrives, so one set after installation counts.
    service.route(method, path, [&service, make](const RecordedRequest& request, const Captures& captures) {
        return service.authorized(request) ? make(request, captures) : unauthorized();
    });
}

// The body is copied into the handler, so it need not outlive this call.
void authenticated(FakeService& service, const std::string& method, const std::string& path, std::string body) {
    authenticated(service, method, path,
                  [body](const RecordedRequest&, const Captures&) { return FakeReply::ok(body); });
}

// Gives the digits after "page=" as text: "page=3&x=1" gives 3, while a missing or non-numeric
// page gives 1.
std::string pageOf(const std::string& query) {
    const auto at = query.find("page=");
    if (at == std::string::npos) return "1";
    std::string digits;
    // The cast matters because std::isdigit is undefined for negative char values.
    for (auto i = at + 5; i < query.size() && std::isdigit(static_cast<unsigned char>(query[i])); ++i)
        digits += query[i];
    return digits.empty() ? "1" : digits;
}

// One eligible estimate for every record that carries a text "key".
FakeReply estimates(const RecordedRequest& request) {
    const auto body = JsonReader::parseOnce(request.body);
    // This points into the parsed body, which therefore has to stay alive until the loop below is
    // done. A body that does not parse and one without the list both end in the 400 reply.
    const JsonValue* sessions = body ? body->arrayAt("sessions") : nullptr;
    if (!sessions) return FakeReply::json(400, R"({"error": "Expected a list of sessions."})");
    JsonMembers answers;
    for (const auto& record : sessions->asArray()) {
        const std::string* key = record.stringAt("key");
        // Records without a text key are skipped, since the answer is an object whose member names
        // are those keys. An empty list thus gives an empty "estimates" object, not an error.
        if (!key) continue;
        answers.emplace_back(*key, JsonValue::object({
                                       {"eligible", JsonValue::boolean(true)},
                                       {"low_cents", JsonValue::integer(100)},
                                       {"high_cents", JsonValue::integer(250)},
                                       {"reasons", JsonValue::array({JsonValue::string("Long session")})},
                                       {"tips", JsonValue::array({})},
                                   }));
    }
    return FakeReply::ok(JsonWriter::write(JsonValue::object({{"estimates", JsonValue::object(answers)}})));
}

FakeReply prepared(const FakeService& service, const std::string& id) {
    const JsonValue reply = JsonValue::object({
        {"id", JsonValue::string(id)},
        {"upload_url", JsonValue::string(service.origin("uploads.vellumtide.test") + "/put/" + id)},
        {"upload_headers", JsonValue::object({{"content-type", JsonValue::string("application/octet-stream")}})},
    });
    return FakeReply::ok(JsonWriter::write(reply));
}

}  // namespace

void install(FakeService& service) {
    // Left outside authenticated(), because a client has no token before this call. The token is
    // read per request, so the reply matches what authorized() accepts at that moment.
    service.route("POST", "/api/extension/token", [&service](const RecordedRequest&, const Captures&) {
        return FakeReply::ok(
            JsonWriter::write(JsonValue::object({{"access_token", JsonValue::string(service.accessToken())},
                                                 {"token_type", JsonValue::string("Bearer")}})));
    });
    authenticated(service, "GET", "/api/contribute/whoami", kWhoami);
    authenticated(service, "POST", "/api/extension/revoke", kRevoked);
    authenticated(service, "GET", "/api/extension/summary", kSummary);
    authenticated(service, "GET", "/api/desktop/submissions", [](const RecordedRequest& request, const Captures&) {
        std::string body = kSubmissionsPage;
        // The 6 is the length of "%PAGE%".
        body.replace(body.find("%PAGE%"), 6, pageOf(request.query));
        return FakeReply::ok(body);
    });
    authenticated(service, "POST", "/api/extension/offers/(.+)/accept", kAccepted);
    authenticated(service, "POST", "/api/desktop/estimate",
                  [](const RecordedRequest& request, const Captures&) { return estimates(request); });
    authenticated(service, "GET", "/api/desktop/payouts", kPayouts);
    authenticated(service, "POST", "/api/desktop/payouts/threshold", kSaved);
    authenticated(service, "POST", "/api/desktop/payouts/recipient", kSaved);
    authenticated(service, "POST", "/api/desktop/payouts/redeem", kRedemption);
    // Patterns must match the whole path, so this route does not catch the resume and complete
    // paths below it.
    authenticated(service, "POST", "/api/contribute/uploads",
                  [&service](const RecordedRequest&, const Captures&) { return prepared(service, kUploadId); });
    authenticated(service, "POST", "/api/contribute/uploads/(.+)/resume",
                  [&service](const RecordedRequest&, const Captures& captures) {
                      // Index 0 is the first bracketed group, here the upload id, as the fake
                      // drops the whole-path match before passing captures on.
                      return prepared(service, captures.at(0));
                  });
    authenticated(service, "POST", "/api/contribute/uploads/(.+)/complete", kCompleted);
}

}  // namespace vt::test::FakeEndpoints
