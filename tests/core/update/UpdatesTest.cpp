/*
 * Exercises the update lookup in two layers. The first tests call the helpers directly on tables
 * of input: version comparison, the check of a download address and the decoding of a release
 * manifest. The UpdateCheck tests then run the whole lookup over HTTPS against a FakeService: a
 * test sets the manifest reply, calls check(), and looks at the returned release, the thrown error
 * or the recorded request. A reply that offers no acceptable update gives an empty optional, while
 * a malformed manifest or a broken exchange throws.
 */
#include "update/Updates.h"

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

TEST(Updates, IsNewerComparesNumbersPositionByPosition)
{
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    // Pieces compare as numbers, so 10 beats 9 in the last place. 1.2.3 and 1.2.3-rc1 are not
    // newer than each other, because the suffix does not count. A piece that is no number reads as
    // zero: r2.0 becomes 0.0 and loses to 1.0. The twenty-digit version does not fit in 64 bits
    // and must not come out as newer than 1.
    const Case cases[] = {
        {"1.2.10", "1.2.9", true},   {"1.3", "1.2.9", true},         {"10", "9.9.9", true},
        {"1.2.0.1", "1.2", true},    {"1.2", "1.2.0", false},        {"1.2.3", "1.2.3", false},
        {"2.0.0-beta.1", "1.9.9", true}, {"1.2.3-rc1", "1.2.3", false}, {"1.2.3", "1.2.3-rc1", false},
        {"r2.0", "1.0", false},      {"1.x", "1.0", false},          {"1..5", "1.4", true},
        {"", "0.1.0", false},        {"1.2.9", "1.2.10", false},     {"-2.0", "1.0", true},
        {"+2", "1", true},           {"99999999999999999999", "1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Updates::isNewer(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
}

TEST(Updates, PartsDropSuffixAndEmptyPieces)
{
    // The empty piece between the two dots vanishes instead of becoming zero, and the cut at the
    // dash takes the 2 of rc.2 with it.
    EXPECT_EQ(Updates::parts("1..5-rc.2"), (std::vector<int64_t>{1, 5}));
    EXPECT_EQ(Updates::parts("---"), std::vector<int64_t>{});
    // A leading dash does not cut the text off as a suffix would, which is why -2.0 beats 1.0 in
    // the table above.
    EXPECT_EQ(Updates::parts("-1.2"), (std::vector<int64_t>{1, 2}));
    // A plus sign is tolerated, and a piece of letters still holds its position as 0.
    EXPECT_EQ(Updates::parts("1.+3.a"), (std::vector<int64_t>{1, 3, 0}));
}

TEST(Updates, IsTrustedOnlyForHttpsOnTheServiceDomain)
{
    struct Case {
        const char* url;
        bool trusted;
    };
    const Case cases[] = {
        {"https://vellumtide.com/download/v.tar.gz", true},
        {"https://download.vellumtide.com/v.tar.gz", true},
        {"https://a.b.vellumtide.com/v.tar.gz", true},
        {"https://vellumtide.com:8443/v.tar.gz", true},
        {"https://user@download.vellumtide.com/v", true},
        {"http://vellumtide.com/v.tar.gz", false},
        {"http://download.vellumtide.com/v.tar.gz", false},
        {"HTTPS://vellumtide.com/v.tar.gz", false},
        {"ftp://vellumtide.com/v.tar.gz", false},
        {"https://vellumtide.com.evil.com/v.tar.gz", false},
        {"https://evilvellumtide.com/v.tar.gz", false},
        {"https://vellumtide.com@evil.com/", false},
        {"https://evil.com/?u=https://vellumtide.com/", false},
        {"https://evil.com#.vellumtide.com", false},
        {"https://evil.com\\@vellumtide.com/", false},
        {"https://vellumtide.com./v", false},
        {"https:///v.tar.gz", false},
        {"/download/v.tar.gz", false},
        {"download/v.tar.gz", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Updates::isTrusted(c.url, "vellumtide.com"), c.trusted) << c.url;
}

TEST(ReleaseInfo, DecodesTheManifest)
{
    ReleaseInfo minimal = ReleaseInfo::decode(R"({"version": "1.2.3", "url": "https://vellumtide.com/v.tar.gz"})");
    EXPECT_EQ(minimal, (ReleaseInfo{"1.2.3", "https://vellumtide.com/v.tar.gz"}));

    // Members the decoder does not know, such as "extra", are ignored, so a manifest can gain
    // fields without breaking older clients. The digest keeps the case it was written in.
    ReleaseInfo full = ReleaseInfo::decode(R"({"version": "2.0.0", "url": "https://vellumtide.com/v.tar.gz",
        "notes": "Faster.", "sha256": "AB", "size": 1024, "published_at": "2026-12-15T00:00:00Z",
        "signature": "00", "extra": [1, 2]})");
    EXPECT_EQ(full.notes, "Faster.");
    EXPECT_EQ(full.sha256, "AB");
    EXPECT_EQ(full.size, 1024);
    EXPECT_EQ(full.published_at, "2026-12-15T00:00:00Z");
    EXPECT_EQ(full.signature, "00");
    EXPECT_NE(full, minimal);

    // For an optional member null means the same as absent. The relative address decodes as well,
    // because the host is judged separately, by isTrusted.
    ReleaseInfo nulls = ReleaseInfo::decode(R"({"version": "1", "url": "x/y", "notes": null, "size": null})");
    EXPECT_EQ(nulls.notes, std::nullopt);
    EXPECT_EQ(nulls.size, std::nullopt);

    // Both version and url are required and may not be null. An address must also be well formed
    // (no space, backslash or bad percent escape), and a member of the wrong JSON type is an error
    // rather than being converted.
    const char* failing[] = {
        R"({"version": "1.0", "sha256": "ab"})",
        R"({"url": "https://vellumtide.com/v"})",
        R"({"version": null, "url": "https://vellumtide.com/v"})",
        R"({"version": "1.0", "url": "https://vellum tide.com/v"})",
        R"({"version": "1.0", "url": ""})",
        R"({"version": "1.0", "url": "https://evil.com\\@vellumtide.com/"})",
        R"({"version": "1.0", "url": "https://vellumtide.com/%zz"})",
        R"({"version": "1.0", "url": "https://vellumtide.com/v", "size": "12"})",
        R"({"version": 1.0, "url": "https://vellumtide.com/v"})",
        R"(["version", "url"])",
        "<html>not json</html>",
        "",
    };
    for (const char* body : failing)
        EXPECT_THROW(ReleaseInfo::decode(body), DecodingError) << body;
}

class UpdateCheck : public ::testing::Test {
protected:
    static constexpr const char* kHost = "download.vellumtide.test";
    // The host is not among the fake's standard names, so it has to be passed in; the client hooks
    // map just the names the fake knows to its local port.
    FakeService fake{{kHost}};
    Updates::Source source{"https://download.vellumtide.test/linux/latest.json", "vellumtide.test"};

    // Routes are searched from the newest back, so a second call within a test replaces the
    // manifest served before.
    void serveManifest(FakeReply reply) { fake.replyAlways("GET", "/linux/latest.json", std::move(reply), kHost); }
    std::optional<ReleaseInfo> check(const std::string& current = "1.0.0")
    {
        return Updates::check(current, *fake.client(), source);
    }
};

TEST_F(UpdateCheck, FindsANewerTrustedReleaseWithAPlainGet)
{
    serveManifest(FakeReply::ok(R"({"version": "1.1.0", "url": "https://download.vellumtide.test/v.tar.gz",
                                    "sha256": "ab", "signature": "cd"})"));
    auto release = check();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, "1.1.0");
    EXPECT_EQ(release->signature, "cd");

    auto seen = fake.lastRequest();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.host, kHost);
    EXPECT_EQ(seen.path, "/linux/latest.json");
    // The fake records header names in lower case, so the names looked for are in lower case too.
    for (const char* header : {"accept", "authorization", "x-vellumtide-desktop-version", "cache-control"})
        EXPECT_FALSE(seen.hasHeader(header)) << header;
}

TEST_F(UpdateCheck, GivesNothingForNoUpdate)
{
    struct Case {
        const char* what;
        FakeReply reply;
    };
    // Each row would be an update but for one thing. The 500 reply carries a version above 1.0.0,
    // so its status alone must rule it out; the last three rows are newer too, and fail on the
    // address.
    const Case cases[] = {
        {"404", FakeReply::json(404, R"({"error": "not found"})")},
        {"304", FakeReply::json(304, "")},
        {"500 with a valid body", FakeReply::json(500, R"({"version": "9", "url": "https://vellumtide.test/v"})")},
        {"same version", FakeReply::ok(R"({"version": "1.0", "url": "https://download.vellumtide.test/v"})")},
        {"older", FakeReply::ok(R"({"version": "0.9.9", "url": "https://download.vellumtide.test/v"})")},
        {"http", FakeReply::ok(R"({"version": "2.0", "url": "http://download.vellumtide.test/v"})")},
        {"other host", FakeReply::ok(R"({"version": "2.0", "url": "https://vellumtide.test@evil.test/v"})")},
        {"relative", FakeReply::ok(R"({"version": "2.0", "url": "/v.tar.gz"})")},
    };
    for (const Case& c : cases) {
        serveManifest(c.reply);
        EXPECT_EQ(check(), std::nullopt) << c.what;
    }
}

TEST_F(UpdateCheck, FollowsUpToFiveSecureRedirectsWithinBoundedReplies)
{
    const std::string manifest = R"({"version": "2.0", "url": "https://download.vellumtide.test/v"})";
    // /hop/N moves on to /hop/N-1; /hop/0 holds the manifest.
    const testing::RedirectChain chain(fake, kHost, manifest, 307);

    serveManifest(chain.hops(1));
    // An empty result becomes a blank ReleaseInfo here, so a failure shows as a version mismatch
    // instead of reading an empty optional.
    EXPECT_EQ(check().value_or(ReleaseInfo{}).version, "2.0");
    serveManifest(chain.hops(5));
    EXPECT_EQ(check().value_or(ReleaseInfo{}).version, "2.0");
    for (const auto& c : chain.refused(Updates::maxManifestBytes)) {
        serveManifest(c.reply);
        const auto failure = testing::httpFailureOf([&] { (void)check(); });
        ASSERT_TRUE(failure) << c.what;
        EXPECT_NE(*failure, HttpError::Kind::TimedOut) << c.what << ": ended by a cap, not by a time limit";
    }
}

TEST_F(UpdateCheck, ASlowButSteadyManifestIsNoTimeOut)
{
    const std::string manifest = R"({"version": "2.0", "url": "https://download.vellumtide.test/v"})";
    // 33 pauses, each far inside the idle limit (a loaded machine may stretch
    // one many times over); their sum is not.
    serveManifest(FakeReply::trickled(manifest, std::chrono::milliseconds(100), 2));
    // With two bytes every 100 ms the manifest takes about three seconds, longer than this
    // two-second limit, so the check passes only if the limit applies to silence and not to the
    // whole transfer. The delayed reply below stays silent for four seconds and must fail.
    HttpClient idle(fake.hooks(std::chrono::seconds(2)));
    EXPECT_EQ(Updates::check("1.0", idle, source).value_or(ReleaseInfo{}).version, "2.0");
    serveManifest(FakeReply::delayed(std::chrono::seconds(4), manifest));
    EXPECT_THROW(Updates::check("1.0", idle, source), HttpError);
}

TEST_F(UpdateCheck, FailsOnABadManifestOrABrokenExchange)
{
    serveManifest(FakeReply::ok(R"({"version": "2.0", "sha256": "ab"})"));
    EXPECT_THROW(check(), DecodingError);
    serveManifest(FakeReply::ok("<html>maintenance</html>"));
    EXPECT_THROW(check(), DecodingError);
    // The full text is a valid newer manifest, so the error can come only from the connection
    // closing halfway through it.
    serveManifest(FakeReply::dropped(R"({"version": "2.0", "url": "https://download.vellumtide.test/v"})"));
    EXPECT_THROW(check(), HttpError);
}

}  // namespace
}  // namespace vt
