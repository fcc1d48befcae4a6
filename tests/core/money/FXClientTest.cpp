/*
 * Drives the currency-rate fetch against a fake service and checks what comes back or which
 * exception ends it. Each test first sets the reply for GET /api/fx, then fetches, then looks at
 * the decoded values or at the request the fake recorded. Failures are kept apart by type:
 * URLError for a wrong status or an impossible value, DecodingError for a body that does not
 * decode, and HttpError for a transfer that breaks, stalls or is refused.
 */
#include "money/FXClient.h"

#include "money/URLError.h"
#include "service/AppInfo.h"
#include "service/DecodingError.h"
#include "service/HttpError.h"
#include "support/FakeService.h"
#include "core/RedirectChain.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vt {
namespace {

using test::FakeReply;
using test::FakeService;

class FXClientTest : public ::testing::Test {
protected:
    FakeService fake;

    // Tests call this repeatedly and rely on the newest reply replacing the one before it.
    void serve(FakeReply reply) { fake.replyAlways("GET", "/api/fx", std::move(reply)); }
    FXResponse fetch() { return FXClient::fetch(fake.origin(), *fake.client()); }

    // Only URLError is caught, so a DecodingError or HttpError leaves the helper and fails the
    // test. If nothing is thrown, the failure is recorded and 0 is returned just to let the test
    // go on.
    int urlErrorOf()
    {
        try {
            fetch();
        } catch (const URLError& error) {
            return error.code();
        }
        ADD_FAILURE() << "a URL error was expected";
        return 0;
    }
};

TEST_F(FXClientTest, FetchesTheRateAnonymously)
{
    serve(FakeReply::ok(R"({"currency": "EUR", "rate": 0.92, "locale": "de_DE"})"));
    FXResponse reply = fetch();
    EXPECT_EQ(reply.display(), (DisplayCurrency{"EUR", 0.92, "de_DE"}));

    auto seen = fake.lastRequest();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/api/fx");
    EXPECT_EQ(seen.header("Accept"), "application/json");
    EXPECT_EQ(seen.header("x-vellumtide-desktop-version"), AppInfo::version());
    EXPECT_FALSE(seen.hasHeader("authorization"));

    // A trailing "/" on the origin does not double the slash.
    FXClient::fetch(fake.origin() + "/", *fake.client());
    EXPECT_EQ(fake.lastRequest().target, "/api/fx");
}

TEST_F(FXClientTest, IgnoresOptionalAndUnknownKeys)
{
    serve(FakeReply::ok(R"({"currency": "EUR", "rate": 0.92, "locale": "de_DE", "country": null,
                           "source": "ecb", "asOf": "2026-12-15", "extra": {"a": 1}})"));
    FXResponse reply = fetch();
    EXPECT_EQ(reply.display(), (DisplayCurrency{"EUR", 0.92, "de_DE"}));
    EXPECT_EQ(reply.country, std::nullopt);
    EXPECT_EQ(reply.source, "ecb");
    EXPECT_EQ(reply.asOf, "2026-12-15");

    // A whole number is accepted as a rate and read as 150.0.
    serve(FakeReply::ok(R"({"currency": "JPY", "rate": 150, "locale": "ja_JP"})"));
    EXPECT_EQ(fetch().rate, 150.0);
}

TEST_F(FXClientTest, RefusesNonsenseValues)
{
    // These bodies all decode, so it is the value checks that refuse them, with URLError and not
    // DecodingError. A rate must be above zero and a currency must have three characters. The euro
    // sign is one character but three bytes in UTF-8, so counting bytes would let it through.
    const char* bodies[] = {
        R"({"currency": "EUR", "rate": 0, "locale": "de_DE"})",
        R"({"currency": "EUR", "rate": -1.5, "locale": "de_DE"})",
        R"({"currency": "EURO", "rate": 0.92, "locale": "de_DE"})",
        R"({"currency": "", "rate": 0.92, "locale": "de_DE"})",
        R"({"currency": "€", "rate": 0.92, "locale": "de_DE"})",
    };
    for (const char* body : bodies) {
        serve(FakeReply::ok(body));
        EXPECT_EQ(urlErrorOf(), URLError::cannotParseResponse) << body;
    }
    // Three user-perceived characters, whatever their code points.
    serve(FakeReply::ok("{\"currency\": \"E\\u0301UR\", \"rate\": 1, \"locale\": \"fr_FR\"}"));
    // The currency is E, a combining accent, U and R: four code points and five UTF-8 bytes, yet
    // three characters.
    EXPECT_EQ(fetch().currency, "E\u0301UR");
}

TEST_F(FXClientTest, FailsOnUndecodableReplies)
{
    // An optional key may be absent or null, but a present one must have the right type, as the
    // numeric source in the last body shows.
    const char* bodies[] = {
        "<html>down for maintenance</html>",
        "",
        R"({"currency": "EUR", "rate": 0.92})",
        R"({"currency": "EUR", "rate": "0.92", "locale": "de_DE"})",
        R"({"currency": null, "rate": 0.92, "locale": "de_DE"})",
        R"({"currency": "EUR", "rate": 0.92, "locale": "de_DE", "source": 7})",
    };
    for (const char* body : bodies) {
        serve(FakeReply::ok(body));
        EXPECT_THROW(fetch(), DecodingError) << body;
    }
}

TEST_F(FXClientTest, AnyStatusButOkIsABadServerResponse)
{
    // The body is a valid rate each time, so the status alone causes the failure; even 204 is
    // refused.
    for (int status : {204, 304, 404, 500}) {
        serve(FakeReply::json(status, R"({"currency": "EUR", "rate": 0.92, "locale": "de_DE"})"));
        EXPECT_EQ(urlErrorOf(), URLError::badServerResponse) << status;
    }
    serve(FakeReply::dropped(R"({"currency": "EUR", "rate": 0.92, "locale": "de_DE"})"));
    EXPECT_THROW(fetch(), HttpError);
}

TEST_F(FXClientTest, FollowsUpToFiveSecureRedirectsWithinBoundedReplies)
{
    const std::string rate = R"({"currency": "EUR", "rate": 0.92, "locale": "de_DE"})";
    // /hop/N moves on to /hop/N-1; /hop/0 answers with the rate.
    const testing::RedirectChain chain(fake, test::FakeService::kApiHost, rate, 301);

    serve(chain.hops(1));
    EXPECT_EQ(fetch().currency, "EUR");
    serve(chain.hops(5));
    EXPECT_EQ(fetch().currency, "EUR");
    // Each refused reply must fail for its own reason. A time-out would also throw HttpError and
    // could hide a cap that no longer works, hence the check on the kind.
    for (const auto& c : chain.refused(FXClient::maxReplyBytes)) {
        serve(c.reply);
        const auto failure = testing::httpFailureOf([&] { (void)fetch(); });
        ASSERT_TRUE(failure) << c.what;
        EXPECT_NE(*failure, HttpError::Kind::TimedOut) << c.what << ": ended by a cap, not by a time limit";
    }
}

TEST_F(FXClientTest, ASlowButSteadyReplyIsNoTimeOut)
{
    const std::string rate = R"({"currency": "EUR", "rate": 0.92, "locale": "de_DE"})";
    serve(FakeReply::trickled(rate, std::chrono::milliseconds(100), 2));
    // 27 pauses, each far inside the idle limit (a loaded machine may stretch
    // one many times over); their sum is not.
    HttpClient idle(fake.hooks(std::chrono::seconds(2)));
    // The pauses add up to about 2.7 s, above the 2 s limit, so this passes only if the limit
    // restarts whenever data arrives.
    EXPECT_EQ(FXClient::fetch(fake.origin(), idle).currency, "EUR");
    // One silence of 4 s is twice the limit, which proves that the limit is in force on this
    // client.
    serve(FakeReply::delayed(std::chrono::seconds(4), rate));
    EXPECT_THROW(FXClient::fetch(fake.origin(), idle), HttpError);
}

}  // namespace
}  // namespace vt
