/*
 * Checks the service client from both ends: the requests it sends, as recorded by a fake service,
 * and the records or errors it makes of the replies. A test may queue a reply for one method and
 * path; otherwise the fake's standard answers apply. The client asks the fixture for the token
 * through a callback, so a test changes who is signed in by assigning the token. Unsuccessful
 * statuses and unfinished transfers surface as APIError, while a successful status with an
 * unusable body surfaces as DecodingError.
 */
#include "service/APIClient.h"

#include "service/AppInfo.h"
#include "service/DecodingError.h"
#include "support/FakeEndpoints.h"
#include "support/FakeService.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace vt {
namespace {

using test::FakeReply;
using test::FakeService;
using test::RecordedRequest;
namespace Samples = test::FakeEndpoints;

// Text that is not JSON is recorded as a failure and replaced by a default value, so the test goes
// on to its other checks.
JsonValue parsed(std::string_view text) {
    auto value = JsonReader::parseOnce(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(JsonValue());
}

// GoogleTest builds a new fixture for each test, so tokens, queued replies and request counts do
// not carry over from one test to the next.
class APIClientTest : public ::testing::Test {
protected:
    // Must stay declared before the client: members are initialised in declaration order, and the
    // client's initialiser asks the fake for its origin and transport.
    FakeService fake;
    std::optional<std::string> token = FakeService::kDefaultToken;
    // The callback captures the fixture and not the token's present value, so assigning or
    // resetting the token later affects this client's next call.
    APIClient client{fake.origin(), fake.client(), [this] { return token; }};

    // Shares the origin and the token callback with the standard client; only the time limit
    // differs.
    APIClient clientWithTimeout(std::chrono::milliseconds timeout) {
        return APIClient(fake.origin(), fake.client(timeout), [this] { return token; });
    }

    // Runs the call and hands back the APIError it throws. Any other exception type passes through
    // and fails the test. A call that succeeds is recorded as a failure, and the error returned
    // then is only a placeholder.
    APIError errorOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const APIError& error) {
            return error;
        }
        ADD_FAILURE() << "the call was expected to fail with an APIError";
        return APIError::offline("no error");
    }
};

// ---- What the service sees ------------------------------------------------

struct EndpointCase {
    const char* name;
    std::function<void(const APIClient&)> call;
    const char* method;
    const char* target;     // as sent, percent-encoding kept
    // False means the authorization header must be absent, although the fixture does have a token.
    bool authenticated;
    const char* body;       // JSON the service must receive; nullptr for none
};

TEST_F(APIClientTest, EveryEndpointSendsItsMethodPathHeadersAndBody) {
    // The estimates row captures this by reference, so it must outlive the table. The record's
    // null source and empty models list must reach the service as they are.
    auto records = std::vector<JsonValue>{parsed(R"({"key": "abc:0", "source": null, "models": []})")};
    // Ids are percent-encoded as a single path segment: "t 1/x" is sent as t%201%2Fx, the space
    // becoming %20 and the slash %2F. POST calls that have nothing to say still send an empty
    // object, with its content type. The two redeem calls are overloads: with three arguments it
    // exchanges a sign-in code for a token, without any it redeems the balance.
    const std::vector<EndpointCase> cases = {
        {"token exchange", [](const APIClient& c) { c.redeem("the-code", "the-verifier", "Ada's laptop"); }, "POST",
         "/api/extension/token", false,
         R"({"grant_type": "authorization_code", "client_id": "vellumtide-desktop", "code": "the-code",
             "code_verifier": "the-verifier", "redirect_uri": "vellumtide://auth/callback",
             "device_name": "Ada's laptop"})"},
        {"whoami", [](const APIClient& c) { c.whoami(); }, "GET", "/api/contribute/whoami", true, nullptr},
        {"revoke", [](const APIClient& c) { c.revoke(); }, "POST", "/api/extension/revoke", true, "{}"},
        {"summary", [](const APIClient& c) { c.summary(); }, "GET", "/api/extension/summary", true, nullptr},
        {"submissions", [](const APIClient& c) { c.submissions(3); }, "GET", "/api/desktop/submissions?page=3", true,
         nullptr},
        {"accept", [](const APIClient& c) { c.accept("t 1/x"); }, "POST", "/api/extension/offers/t%201%2Fx/accept",
         true, "{}"},
        {"estimates", [&records](const APIClient& c) { c.estimates(records); }, "POST", "/api/desktop/estimate", true,
         R"({"sessions": [{"key": "abc:0", "source": null, "models": []}]})"},
        {"payouts", [](const APIClient& c) { c.payouts(); }, "GET", "/api/desktop/payouts", true, nullptr},
        {"threshold", [](const APIClient& c) { c.setPayoutThreshold(5000); }, "POST",
         "/api/desktop/payouts/threshold", true, R"({"threshold_cents": 5000})"},
        {"recipient", [](const APIClient& c) { c.setPayoutName("Ada \"A\" Lovelace"); }, "POST",
         "/api/desktop/payouts/recipient", true, R"({"name": "Ada \"A\" Lovelace"})"},
        {"redeem", [](const APIClient& c) { c.redeem(); }, "POST", "/api/desktop/payouts/redeem", true, "{}"},
        {"prepare", [](const APIClient& c) { c.prepare(parsed(R"({"source": "codex", "size": 12})")); }, "POST",
         "/api/contribute/uploads", true, R"({"source": "codex", "size": 12})"},
        {"resume", [](const APIClient& c) { c.resume("up 7"); }, "POST", "/api/contribute/uploads/up%207/resume",
         true, "{}"},
        {"complete", [](const APIClient& c) { c.complete("up_7"); }, "POST", "/api/contribute/uploads/up_7/complete",
         true, "{}"},
    };
    for (const auto& endpoint : cases) {
        SCOPED_TRACE(endpoint.name);
        // Makes the count below cover this row alone.
        fake.clearRequests();
        endpoint.call(client);
        // Stops the test here on a mismatch, since the checks that follow need exactly one
        // recorded request to read.
        ASSERT_EQ(fake.requestCount(), 1u);
        const RecordedRequest seen = fake.lastRequest();
        EXPECT_EQ(seen.method, endpoint.method);
        EXPECT_EQ(seen.target, endpoint.target);
        EXPECT_EQ(seen.host, "api.vellumtide.test");
        EXPECT_EQ(seen.header("x-vellumtide-desktop-version"), AppInfo::version());
        EXPECT_EQ(seen.header("accept"), "application/json");
        if (endpoint.authenticated)
            EXPECT_EQ(seen.header("authorization"), "Bearer test-token");
        else
            EXPECT_FALSE(seen.hasHeader("authorization"));
        if (endpoint.body) {
            EXPECT_EQ(seen.header("content-type"), "application/json");
            // Both sides are parsed, so the spacing and line breaks in the table's text do not
            // matter. The line after it checks the bytes: writing the parsed body again must
            // reproduce what was sent.
            EXPECT_EQ(parsed(seen.body), parsed(endpoint.body));
            EXPECT_EQ(seen.body, JsonWriter::write(parsed(seen.body)));  // written compactly
        } else {
            EXPECT_FALSE(seen.hasHeader("content-type"));
            EXPECT_TRUE(seen.body.empty());
        }
        // HTTP libraries may add these two headers by themselves; the service must see neither.
        EXPECT_FALSE(seen.hasHeader("expect"));
        EXPECT_FALSE(seen.hasHeader("user-agent"));
    }
}

TEST_F(APIClientTest, WithoutATokenAuthenticatedCallsFailSignedOutAndSendNothing) {
    // The callback now returns no token. The client must notice this before it opens a request,
    // not wait for the service to answer 401.
    token.reset();
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"whoami", [&] { client.whoami(); }},
        {"summary", [&] { client.summary(); }},
        {"submissions", [&] { client.submissions(1); }},
        {"accept", [&] { client.accept("t_1"); }},
        {"estimates", [&] { client.estimates({}); }},
        {"payouts", [&] { client.payouts(); }},
        {"threshold", [&] { client.setPayoutThreshold(1); }},
        {"recipient", [&] { client.setPayoutName("x"); }},
        {"redeem", [&] { client.redeem(); }},
        {"prepare", [&] { client.prepare(JsonValue::object({})); }},
        {"resume", [&] { client.resume("u"); }},
        {"complete", [&] { client.complete("u"); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        const APIError error = errorOf(call);
        EXPECT_EQ(error, APIError::signedOut());
        EXPECT_STREQ(error.what(), "You're signed out. Sign in again.");
    }
    client.revoke();  // completes quietly, also without a token
    // Covers the whole table and the revoke above. It has to stand before the token exchange,
    // which does send a request.
    EXPECT_EQ(fake.requestCount(), 0u);

    // The token exchange needs no token and never sends one.
    EXPECT_EQ(client.redeem("c", "v", "d"), "test-token");
    EXPECT_FALSE(fake.lastRequest().hasHeader("authorization"));
}

TEST_F(APIClientTest, TheTokenExchangeSendsNoAuthorizationEvenWithATokenStored) {
    // The stored and the issued token differ on purpose: the result must be the one from the
    // reply, and the stored one must not travel with the request.
    token = "stored-token";
    fake.setAccessToken("fresh-token");
    EXPECT_EQ(client.redeem("c", "v", "d"), "fresh-token");
    EXPECT_FALSE(fake.lastRequest().hasHeader("authorization"));
}

TEST_F(APIClientTest, TheTokenIsSentExactlyAsGiven) {
    // A space, slash, plus and equals sign are characters that URL or form encoding would alter.
    // The fake is given the same token so that it accepts the call.
    token = "a b/+=";
    fake.setAccessToken("a b/+=");
    EXPECT_EQ(client.whoami(), Samples::kEmail);
    EXPECT_EQ(fake.lastRequest().header("authorization"), "Bearer a b/+=");
}

// ---- Decoded replies ------------------------------------------------------

TEST_F(APIClientTest, DecodesTheRecordsOfEveryEndpoint) {
    EXPECT_EQ(client.whoami(), "contributor@example.com");

    const Summary summary = client.summary();
    EXPECT_EQ(summary.balance_cents, 1250);
    EXPECT_EQ(summary.paid_cents, 4000);
    EXPECT_EQ(summary.threshold_cents, 2500);
    EXPECT_EQ(summary.in_review_cents, 300);
    EXPECT_EQ(summary.in_review_count, 2);
    ASSERT_EQ(summary.offers.size(), 2u);
    EXPECT_EQ(summary.offers[0], (Summary::Offer{"t_1", "codex", "Refactor parser", 450, 500,
                                                 "2026-12-20T00:00:00Z", false}));
    // The second offer has no value for its last three fields; they must decode as absent and not
    // as zero, empty text or false.
    EXPECT_EQ(summary.offers[1], (Summary::Offer{"t_2", "claude_code", "Fix tests", 120, std::nullopt,
                                                 std::nullopt, std::nullopt}));
    EXPECT_EQ(summary.offers[0].id(), "t_1");

    const SubmissionsPage page = client.submissions(2);
    // The fake answers with the page that was asked for, so this also shows that the argument
    // reached the service.
    EXPECT_EQ(page.page, 2);
    EXPECT_TRUE(page.has_more);
    ASSERT_EQ(page.submissions.size(), 2u);
    EXPECT_EQ(page.submissions[0], (Submission{"s_1", "codex", "Refactor parser", "accepted", "pending", 450, false,
                                               "2026-12-08T00:00:00Z"}));
    // Here the three optional fields before the date are absent. The date itself is required, as
    // the decoding failures further down show.
    EXPECT_EQ(page.submissions[1], (Submission{"s_2", "chatgpt", "Trip plan", "uploaded", std::nullopt,
                                               std::nullopt, std::nullopt, "2026-12-09T10:30:00.123Z"}));

    const PayoutOverview payouts = client.payouts();
    EXPECT_EQ(payouts.threshold_cents, 2500);
    EXPECT_EQ(payouts.thresholds_cents, (std::vector<int64_t>{1000, 2500, 5000}));
    EXPECT_EQ(payouts.recipient_name, "Ada Lovelace");
    EXPECT_EQ(payouts.redeemable_cents, 1250);
    EXPECT_EQ(payouts.owed_cents, 0);
    EXPECT_EQ(payouts.referral_credit_cents, 100);
    EXPECT_EQ(payouts.retry_cents, 0);
    EXPECT_TRUE(payouts.can_redeem);
    EXPECT_FALSE(payouts.test_account);
    // A missing deadline is an ordinary state of the account, not a decoding failure.
    EXPECT_EQ(payouts.nearest_deadline, std::nullopt);
    ASSERT_EQ(payouts.history.size(), 1u);
    EXPECT_EQ(payouts.history[0], (PayoutOverview::Record{"p_1", 2500, "USD", "delivered", "Delivered", "green",
                                                          "Sent to your e-mail.", false, "2026-11-01T00:00:00Z",
                                                          "2026-11-02T00:00:00Z"}));

    EXPECT_EQ(client.redeem(), (Redemption{true, 1250, "contributor@example.com"}));

    const Prepared prepared = client.prepare(JsonValue::object({}));
    EXPECT_EQ(prepared.id, "up_1");
    EXPECT_EQ(prepared.upload_url, "https://uploads.vellumtide.test/put/up_1");
    EXPECT_EQ(prepared.upload_headers, (std::map<std::string, std::string>{{"content-type",
                                                                            "application/octet-stream"}}));
    EXPECT_EQ(client.resume("up_9").id, "up_9");
    // The reply to complete is returned as a JSON object instead of a record, so the test looks at
    // its size and one key.
    const auto completed = client.complete("up_1");
    EXPECT_EQ(completed.size(), 2u);
    EXPECT_TRUE(completed.contains("status"));

    // These three calls return nothing to inspect; the absence of an exception is their whole
    // result.
    EXPECT_NO_THROW(client.accept("t_1"));
    EXPECT_NO_THROW(client.setPayoutThreshold(2500));
    EXPECT_NO_THROW(client.setPayoutName("Ada"));
}

TEST_F(APIClientTest, EstimatesAreFiledUnderTheKeysAnswered) {
    // The request names a:0 and b:0, but the reply holds a:0 and z:1. The result follows the
    // reply: z:1 is kept, b:0 is simply missing, and neither counts as an error. Callers must
    // therefore look a key up before using it.
    fake.queueReply("POST", "/api/desktop/estimate", FakeReply::ok(R"({"estimates": {
        "a:0": {"eligible": true, "low_cents": 10, "high_cents": 40, "reasons": ["long"], "tips": ["t"]},
        "z:1": {"eligible": false, "low_cents": 0, "high_cents": 0, "reasons": [], "tips": [],
                "ineligible_reason": "Too short", "extra": 1}}})"));
    const auto estimates = client.estimates({parsed(R"({"key": "a:0"})"), parsed(R"({"key": "b:0"})")});
    ASSERT_EQ(estimates.size(), 2u);
    EXPECT_EQ(estimates.at("a:0"), ValueEstimate(true, std::nullopt, 10, 40, {"long"}, {"t"}, true));
    EXPECT_EQ(estimates.at("z:1"), ValueEstimate(false, "Too short", 0, 0, {}, {}, true));

    fake.queueReply("POST", "/api/desktop/estimate", FakeReply::ok(R"({"estimates": {}})"));
    EXPECT_TRUE(client.estimates({}).empty());
    // An empty list still sends a request, with an empty sessions array in place of a missing key.
    EXPECT_EQ(parsed(fake.lastRequest().body), parsed(R"({"sessions": []})"));

    // The entry lacks low_cents. One bad entry fails the whole call; it is not skipped or filled
    // with zero.
    fake.queueReply("POST", "/api/desktop/estimate", FakeReply::ok(R"({"estimates": {
        "a:0": {"eligible": true, "high_cents": 40, "reasons": [], "tips": []}}})"));
    EXPECT_THROW(client.estimates({}), DecodingError);
}

// ---- Errors -----------------------------------------------------------------

struct StatusCase {
    int status;
    const char* body;
    APIError expected;
};

TEST_F(APIClientTest, UnsuccessfulStatusesMapToTheUsersError) {
    // The status picks the kind of error and the body supplies the text. The text comes from
    // "error" only if the body is an object and that value is a string; otherwise a standard
    // sentence with the status is used. An empty string counts as text, so the 404 row keeps "". A
    // 401 drops the service's text altogether. A 409 also carries the existing id and status, but
    // a value of the wrong type, such as the id 12, is treated as absent. Statuses without a kind
    // of their own become server errors that keep the number.
    const std::vector<StatusCase> cases = {
        {400, R"({"error": "That request was not valid."})", APIError::invalid("That request was not valid.")},
        {403, R"({"error": "Not allowed."})", APIError::invalid("Not allowed.")},
        {403, "", APIError::invalid("Something went wrong (403). Try again.")},
        {401, R"({"error": "Token expired."})", APIError::signedOut()},
        {409, R"({"error": "Already sent.", "existing_id": "sub_1"})",
         APIError::conflict("sub_1", std::nullopt, "Already sent.")},
        {409, R"({"error": "Already sent.", "existing_id": "sub_1", "existing_status": "priced"})",
         APIError::conflict("sub_1", "priced", "Already sent.")},
        {409, R"({"error": "Already sent.", "existing_id": 12, "existing_status": null})",
         APIError::conflict(std::nullopt, std::nullopt, "Already sent.")},
        {409, "", APIError::conflict(std::nullopt, std::nullopt, "Something went wrong (409). Try again.")},
        {422, R"({"error": "The upload did not verify."})", APIError::verificationFailed("The upload did not verify.")},
        {426, R"({"error": "Update Vellumtide to keep sending."})",
         APIError::updateRequired("Update Vellumtide to keep sending.")},
        {429, R"({"error": "Slow down."})", APIError::rateLimited("Slow down.")},
        {500, "<html><body>Internal Server Error</body></html>",
         APIError::server(500, "Something went wrong (500). Try again.")},
        {404, R"({"error": ""})", APIError::server(404, "")},
        {502, R"(["error", "list"])", APIError::server(502, "Something went wrong (502). Try again.")},
        {503, R"({"error": 7})", APIError::server(503, "Something went wrong (503). Try again.")},
        {302, "", APIError::server(302, "Something went wrong (302). Try again.")},
        {300, "", APIError::server(300, "Something went wrong (300). Try again.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        FakeReply reply = FakeReply::json(c.status, c.body);
        // The Location makes this a redirect that could be followed, so the request count below
        // proves something.
        if (c.status == 302) reply.headers = {{"Location", "https://elsewhere.vellumtide.test/api/extension/summary"}};
        fake.queueReply("GET", "/api/extension/summary", reply);
        // Clears the record of past requests only; the reply queued just before must still be
        // there for the call.
        fake.clearRequests();
        const APIError error = errorOf([&] { client.summary(); });
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(error.errorDescription(), c.expected.errorDescription());
        EXPECT_EQ(fake.requestCount(), 1u);  // one attempt, a redirect is not followed
    }
}

TEST_F(APIClientTest, StatusMappingIsPureAndKeepsTheMessageAsItStands) {
    // The mapping is called on the class itself, without a client or any traffic. A status outside
    // the HTTP range, such as 0, falls through to the server error.
    EXPECT_EQ(APIClient::error(0, ""), APIError::server(0, "Something went wrong (0). Try again."));
    EXPECT_EQ(APIClient::error(429, R"({"error": " spaced "})"), APIError::rateLimited(" spaced "));
    // The body is valid JSON but not an object, so it supplies no text.
    EXPECT_EQ(APIClient::error(400, "null"), APIError::invalid("Something went wrong (400). Try again."));
    // An absent id and an empty one are different errors, so the two must not be merged when
    // comparing.
    EXPECT_NE(APIError::conflict(std::nullopt, std::nullopt, "m"), APIError::conflict("", std::nullopt, "m"));
    EXPECT_STREQ(APIError::server(500, "Try later.").what(), "Try later.");
}

TEST_F(APIClientTest, SuccessRangeIsTwoHundredToTwoNinetyNine) {
    fake.queueReply("GET", "/api/contribute/whoami", FakeReply::json(299, R"({"email": "a@b.c"})"));
    EXPECT_EQ(client.whoami(), "a@b.c");
    // 204 is inside the success range, so the status raises no APIError. The empty body then fails
    // to decode, which gives the other exception type.
    fake.queueReply("GET", "/api/contribute/whoami", FakeReply::json(204, ""));
    EXPECT_THROW(client.whoami(), DecodingError);
}

TEST_F(APIClientTest, ATimeOutOrADroppedConnectionIsOffline) {
    const APIError offline = APIError::offline("Can't reach Vellumtide. Check your connection and try again.");
    // The reply takes 2 s and the client waits 150 ms, so the limit always ends the call first.
    fake.queueReply("GET", "/api/extension/summary", FakeReply::delayed(2s, "{}"));
    EXPECT_EQ(errorOf([&] { clientWithTimeout(150ms).summary(); }), offline);

    // Another endpoint, so a delayed reply left queued (a slow handshake may
    // time out first) cannot answer this call.
    fake.queueReply("GET", "/api/contribute/whoami", FakeReply::dropped());
    const APIError dropped = errorOf([&] { client.whoami(); });
    EXPECT_EQ(dropped, offline);
    EXPECT_STREQ(dropped.what(), "Can't reach Vellumtide. Check your connection and try again.");

    // The flag is already set when the call starts. A cancelled call has no error of its own;
    // callers that must tell the two apart have to look at their flag.
    std::atomic<bool> cancelled{true};
    EXPECT_EQ(errorOf([&] { client.cancellable(&cancelled).summary(); }), offline);

    // An origin that cannot be reached ends in the same error as a connection lost midway.
    const APIClient nowhere("https://api.vellumtide.test:1", fake.client(), [this] { return token; });
    EXPECT_EQ(errorOf([&] { nowhere.summary(); }), offline);
}

TEST_F(APIClientTest, RevokeNeverFails) {
    // Neither an error status nor a lost connection may reach the caller, so signing out can
    // finish whatever the service does.
    fake.queueReply("POST", "/api/extension/revoke", FakeReply::json(500, "<html></html>"));
    EXPECT_NO_THROW(client.revoke());
    fake.queueReply("POST", "/api/extension/revoke", FakeReply::dropped());
    EXPECT_NO_THROW(client.revoke());
    // Each call did reach the service once, so the silence does not come from skipping the
    // request, and a failed revoke is not tried again.
    EXPECT_EQ(fake.requestCount(), 2u);
}

struct DecodeFailure {
    const char* name;
    // Selects the queue for the reply and, in the loop below, the HTTP method as well. It carries
    // no query, even for the submissions call, which sends one.
    const char* path;
    const char* body;
    std::function<void(const APIClient&)> call;
};

TEST_F(APIClientTest, SuccessRepliesThatDoNotDecodeFailWithTheDecodingError) {
    // Every reply has status 200, so only the body can cause the failure. The rows cover bodies
    // that are empty or of the wrong shape, required keys that are missing or null, and values of
    // the wrong type, such as "yes" for a boolean.
    const std::vector<DecodeFailure> cases = {
        {"empty body", "/api/extension/summary", "", [](const APIClient& c) { c.summary(); }},
        {"array for object", "/api/extension/summary", "[]", [](const APIClient& c) { c.summary(); }},
        {"null in required", "/api/contribute/whoami", R"({"email": null})", [](const APIClient& c) { c.whoami(); }},
        {"wrong type", "/api/contribute/whoami", R"({"email": 5})", [](const APIClient& c) { c.whoami(); }},
        {"saved missing", "/api/desktop/payouts/threshold", "{}",
         [](const APIClient& c) { c.setPayoutThreshold(1); }},
        {"accepted as text", "/api/extension/offers/t_1/accept", R"({"accepted": "yes"})",
         [](const APIClient& c) { c.accept("t_1"); }},
        {"access_token missing", "/api/extension/token", R"({"token": "x"})",
         [](const APIClient& c) { c.redeem("c", "v", "d"); }},
        {"submission without created_at", "/api/desktop/submissions",
         R"({"submissions": [{"id": "s", "source": "codex", "title": "t", "status": "uploaded"}],
             "page": 1, "has_more": false})",
         [](const APIClient& c) { c.submissions(1); }},
        {"upload_headers missing", "/api/contribute/uploads", R"({"id": "u", "upload_url": "https://x"})",
         [](const APIClient& c) { c.prepare(JsonValue::object({})); }},
        {"complete not an object", "/api/contribute/uploads/u/complete", "[]",
         [](const APIClient& c) { c.complete("u"); }},
        {"complete empty", "/api/contribute/uploads/u/complete", "", [](const APIClient& c) { c.complete("u"); }},
        {"estimates missing", "/api/desktop/estimate", "{}", [](const APIClient& c) { c.estimates({}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The method is derived from the path because the rows do not hold it. A new row for
        // another GET endpoint must be added to this condition, or its reply is queued under POST
        // and never meets the call. The submissions path is compared whole.
        const std::string method = std::string(c.path).starts_with("/api/extension/summary") ||
                                           std::string(c.path) == "/api/contribute/whoami" ||
                                           std::string(c.path) == "/api/desktop/submissions"
                                       ? "GET"
                                       : "POST";
        fake.queueReply(method, c.path, FakeReply::ok(c.body));
        // There are three outcomes: returning normally and throwing another type are both
        // failures, and the empty handler for DecodingError is the pass.
        try {
            c.call(client);
            ADD_FAILURE() << "decoding was expected to fail";
        } catch (const DecodingError&) {
        } catch (const std::exception& other) {
            ADD_FAILURE() << "unexpected error: " << other.what();
        }
    }
    // Saved false is still a success.
    fake.queueReply("POST", "/api/desktop/payouts/recipient", FakeReply::ok(R"({"saved": false})"));
    // The saved key must be present and is required for decoding, yet its value does not decide
    // success: a missing key throws and false does not.
    EXPECT_NO_THROW(client.setPayoutName("Ada"));
}

TEST_F(APIClientTest, AnExpiredTokenIsSignedOutEvenWhenTheServiceExplains) {
    // No reply is queued here. The fake itself refuses a token other than the one it expects, and
    // its explanation must give way to the plain signed-out error.
    token = "expired";
    EXPECT_EQ(errorOf([&] { client.summary(); }), APIError::signedOut());
}

TEST_F(APIClientTest, CallsMayRunTogetherOnOneClient) {
    std::vector<std::thread> threads;
    // The threads only count, and the checks run after the joins. Atomic, because all eight may
    // add to it at once.
    std::atomic<int> succeeded{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            // Even numbers read the summary and odd ones ask for the page of their own number. A
            // reply handed to the wrong thread would show as a wrong page or balance and leave the
            // count below eight.
            if (i % 2 == 0 ? client.summary().balance_cents == 1250 : client.submissions(i).page == i) ++succeeded;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(succeeded.load(), 8);
    EXPECT_EQ(fake.requestCount(), 8u);
}

TEST_F(APIClientTest, ServerIdsStayOneSegmentOfThePath) {
    struct Case {
        const char* id;
        const char* target;  // nullptr: refused before any traffic
    };
    // Encoding keeps an id inside its segment: in "a/../../etc" the slashes become %2F, so the
    // dots between them no longer climb the path, and "50%" becomes 50%25. Percent-encoding leaves
    // dots as they are, so "." and ".." would still act as path steps, and an empty id would leave
    // an empty segment. Those three are refused instead.
    const Case cases[] = {
        {"a/../../etc", "/api/contribute/uploads/a%2F..%2F..%2Fetc/complete"},
        {"x?y#z", "/api/contribute/uploads/x%3Fy%23z/complete"},
        {"50%", "/api/contribute/uploads/50%25/complete"},
        {"..", nullptr},
        {".", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        fake.clearRequests();
        if (!c.target) {
            // All three calls that put an id into a path must refuse it, with the same message.
            EXPECT_EQ(errorOf([&] { client.complete(c.id); }), APIError::invalid(APIClient::badIdMessage));
            EXPECT_EQ(errorOf([&] { client.resume(c.id); }), APIError::invalid(APIClient::badIdMessage));
            EXPECT_EQ(errorOf([&] { client.accept(c.id); }), APIError::invalid(APIClient::badIdMessage));
            EXPECT_EQ(fake.requestCount(), 0u);
            continue;
        }
        fake.queueReply("POST", "/unused", FakeReply::ok("{}"));
        try {
            client.complete(c.id);
        } catch (const std::exception&) {
            // Whatever the fake answers, only the address sent matters here.
        }
        // The call may have failed in decoding, but the request must have gone out before that.
        ASSERT_EQ(fake.requestCount(), 1u);
        EXPECT_EQ(fake.lastRequest().target, c.target);
    }
}

TEST_F(APIClientTest, OversizedRepliesFailLikeAnyUnfinishedCall) {
    const APIError offline = APIError::offline("Can't reach Vellumtide. Check your connection and try again.");
    // The body of 256 KiB of spaces is only the start of a reply that never ends, so the size cap
    // has to stop it.
    FakeReply endless = FakeReply::ok(std::string(256 * 1024, ' '));
    endless.endless = true;
    FakeReply announced = FakeReply::ok("{}");
    // The body is two bytes long, but the announced length is one byte over the cap. The
    // announcement alone is enough to refuse the reply.
    announced.announcedLength = APIClient::maxReplyBytes + 1;
    FakeReply errorEndless = endless;
    // A cut-off reply has no usable status: the result is the offline error and not a server error
    // with 500.
    errorEndless.status = 500;
    const FakeReply replies[] = {endless, announced, errorEndless};
    for (const FakeReply& reply : replies) {
        fake.queueReply("GET", "/api/extension/summary", reply);
        EXPECT_EQ(errorOf([&] { client.summary(); }), offline);
    }
    // Just under the cap is still a reply.
    fake.queueReply("GET", "/api/extension/summary",
                    FakeReply::json(500, std::string(APIClient::maxReplyBytes - 1, ' ')));
    // Getting the server error shows that the body, one byte short of the cap, was read to its
    // end. Spaces are not JSON, so the standard sentence is used.
    EXPECT_EQ(errorOf([&] { client.summary(); }), APIError::server(500, "Something went wrong (500). Try again."));
}

TEST(AppInfoTest, ConstantsAndTheBuildsOrigin) {
    EXPECT_STREQ(AppInfo::versionHeader, "x-vellumtide-desktop-version");
    EXPECT_STREQ(AppInfo::clientId, "vellumtide-desktop");
    EXPECT_STREQ(AppInfo::redirectURI, "vellumtide://auth/callback");
    EXPECT_FALSE(AppInfo::version().empty());
    const std::string origin = AppInfo::baseURL();
    EXPECT_TRUE(origin.starts_with("https://")) << origin;
    // The endpoint paths begin with a slash of their own.
    EXPECT_NE(origin.back(), '/');
    EXPECT_EQ(origin.find('/', 8), std::string::npos);  // no path
}

}  // namespace
}  // namespace vt
