#include "service/HttpClient.h"

#include "support/FakeService.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace vt {
namespace {

using test::FakeReply;
using test::FakeService;
using test::TempDir;

class HttpClientTest : public ::testing::Test {
protected:
    FakeService fake;

    // Sets nothing but the URL, so method, caps and redirect handling are HttpRequest's defaults.
    // An HttpError is not caught here and fails the calling test.
    HttpResponse get(const HttpClient& client, const std::string& url) {
        HttpRequest request;
        request.url = url;
        return client.perform(request);
    }

    // Gives the kind of the HttpError that perform throws. Exceptions of another type pass through
    // and fail the test in GoogleTest.
    HttpError::Kind failureOf(const HttpClient& client, const HttpRequest& request) {
        try {
            client.perform(request);
        } catch (const HttpError& error) {
            return error.kind();
        }
        // ADD_FAILURE records the failure and lets the function go on to return a value, which
        // FAIL or ASSERT cannot do outside a void function. It is also what fails a test that
        // expects Other, since the value returned next would match.
        ADD_FAILURE() << "the exchange was expected to fail";
        return HttpError::Kind::Other;
    }
};

TEST_F(HttpClientTest, SendsExactlyTheHeadersAskedFor) {
    fake.replyAlways("POST", "/echo", FakeReply::ok(R"({"ok": true})"));
    HttpRequest request;
    request.method = "POST";
    request.url = fake.origin() + "/echo";
    request.headers = {{"x-one", "1"}, {"authorization", "Bearer abc"}};
    request.body = "raw body";
    const auto response = fake.client()->perform(request);

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"ok": true})");
    // The route sets no headers itself, so this type is what FakeReply::ok supplies.
    EXPECT_EQ(response.header("Content-Type"), "application/json");
    const auto seen = fake.lastRequest();
    EXPECT_EQ(seen.host, "api.vellumtide.test");
    EXPECT_EQ(seen.body, "raw body");
    // The names are collected so that the complete set can be checked below; looking up the two
    // expected headers alone would not notice an extra one.
    std::vector<std::string> names;
    for (const auto& [name, value] : seen.headers) names.push_back(name);
    EXPECT_EQ(seen.header("x-one"), "1");
    EXPECT_EQ(seen.header("authorization"), "Bearer abc");
    // Only framing besides what was asked: no Accept, Expect, Content-Type or User-Agent.
    for (const auto& name : names)
        EXPECT_TRUE(name == "host" || name == "content-length" || name == "x-one" ||
                    name == "authorization")
            << name;
}

TEST_F(HttpClientTest, ReachesTheFakeWithAndWithoutPortAndAnyStatusIsAReply) {
    // An error status such as 418 comes back as an ordinary response. Only a failed exchange
    // throws.
    fake.replyAlways("GET", "/teapot", FakeReply::json(418, "short and stout"));
    EXPECT_EQ(get(*fake.client(), fake.origin() + "/teapot").status, 418);
    EXPECT_EQ(get(*fake.client(), fake.originWithPort("uploads.vellumtide.test") + "/teapot").status, 418);
    // The URL carried a port, but the fake records the bare host name.
    EXPECT_EQ(fake.lastRequest().host, "uploads.vellumtide.test");
}

TEST_F(HttpClientTest, RedirectsAreReturnedUnlessFollowingIsAsked) {
    FakeReply moved = FakeReply::json(302, "");
    moved.headers = {{"Location", fake.origin() + "/target"}};
    fake.replyAlways("GET", "/moved", moved);
    fake.replyAlways("GET", "/target", FakeReply::ok("arrived"));

    const auto direct = get(*fake.client(), fake.origin() + "/moved");
    EXPECT_EQ(direct.status, 302);
    // One request in all shows that the client did not fetch /target behind the caller's back.
    EXPECT_EQ(fake.requestCount(), 1u);

    HttpRequest follow;
    follow.url = fake.origin() + "/moved";
    follow.followRedirects = true;
    const auto followed = fake.client()->perform(follow);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "arrived");
    // effectiveUrl names the address that answered last, not the one asked for.
    EXPECT_EQ(followed.effectiveUrl, fake.origin() + "/target");
}

TEST_F(HttpClientTest, FollowsAtMostFiveRedirectsAndOnlyToHttps) {
    // /hop/N sends the client on to /hop/N-1; /hop/0 answers.
    fake.route("GET", "/hop/([0-9]+)", [this](const test::RecordedRequest&, const std::vector<std::string>& captures) {
        // captures holds the groups of the pattern without the whole match, so for /hop/5 the
        // first element is "5".
        const int left = std::stoi(captures.at(0));
        if (left == 0) return FakeReply::ok("arrived");
        FakeReply moved = FakeReply::json(302, "");
        moved.headers = {{"Location", fake.origin() + "/hop/" + std::to_string(left - 1)}};
        return moved;
    });
    FakeReply toPlain = FakeReply::json(302, "");
    // Same host, same port and a path that would answer: the http scheme is the only thing that
    // can stop this redirect.
    toPlain.headers = {{"Location", "http://api.vellumtide.test:" + std::to_string(fake.port()) + "/hop/0"}};
    fake.replyAlways("GET", "/plain", toPlain);

    HttpRequest request;
    request.followRedirects = true;
    // From /hop/5 the client is sent to 4, 3, 2, 1 and 0, which is five redirects and still
    // allowed. From /hop/6 the sixth redirect is one too many, and the exchange fails instead of
    // returning the last 302.
    request.url = fake.origin() + "/hop/5";
    EXPECT_EQ(fake.client()->perform(request).body, "arrived");
    request.url = fake.origin() + "/hop/6";
    EXPECT_EQ(failureOf(*fake.client(), request), HttpError::Kind::Other);
    // Drops the requests of the hop chains, so that the count below covers /plain alone.
    fake.clearRequests();
    request.url = fake.origin() + "/plain";
    EXPECT_EQ(failureOf(*fake.client(), request), HttpError::Kind::Other);
    EXPECT_EQ(fake.requestCount(), 1u) << "never on to plain http";
}

TEST_F(HttpClientTest, RepliesAreCappedAnnouncedOrNot) {
    FakeReply announced = FakeReply::ok("y");
    // Announces 3221225472 bytes while the body is a single "y", so only the announced length can
    // trip the cap. The shift is done in uint64_t because the result does not fit a 32-bit int.
    announced.announcedLength = uint64_t{3} << 30;
    FakeReply endless = FakeReply::ok(std::string(16 * 1024, 'z'));
    // This reply has no end of its own: the test finishes only if the client breaks off the
    // transfer.
    endless.endless = true;
    // 1001 bytes against a cap of 1000, while /fits below sends exactly 1000: the cap itself is
    // still allowed.
    FakeReply slightlyLong = FakeReply::ok(std::string(1001, 'a'));
    slightlyLong.headers = {{"content-type", "text/plain"}};
    fake.replyAlways("GET", "/announced", announced);
    fake.replyAlways("GET", "/endless", endless);
    fake.replyAlways("GET", "/long", slightlyLong);
    fake.replyAlways("GET", "/fits", FakeReply::ok(std::string(1000, 'a')));

    TempDir dir;
    struct Case {
        const char* path;
        bool toFile;
        // Empty when the exchange must succeed, in which case exactly 1000 body bytes are
        // expected.
        std::optional<HttpError::Kind> failure;
    };
    const Case cases[] = {
        {"/announced", false, HttpError::Kind::TooLarge}, {"/announced", true, HttpError::Kind::TooLarge},
        {"/endless", false, HttpError::Kind::TooLarge},   {"/endless", true, HttpError::Kind::TooLarge},
        {"/long", false, HttpError::Kind::TooLarge},      {"/fits", false, std::nullopt},
        {"/fits", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.toFile ? " to a file" : " in memory"));
        HttpRequest request;
        request.url = fake.origin() + c.path;
        request.maxBodyBytes = 1000;
        if (c.toFile) request.responseFile = dir / "reply.bin";
        if (c.failure) {
            EXPECT_EQ(failureOf(*fake.client(), request), *c.failure);
            if (c.toFile) {
                // What arrived before the cap may stay in the file, but nothing beyond it. This
                // form of file_size throws when the file is missing, so the file has to exist
                // after the failure too.
                EXPECT_LE(std::filesystem::file_size(dir / "reply.bin"), 1000u);
            }
        } else {
            // bodyBytes counts the body in both modes, whether it was kept in memory or written to
            // the file.
            EXPECT_EQ(fake.client()->perform(request).bodyBytes, 1000u);
        }
    }
}

TEST_F(HttpClientTest, AFollowedRedirectsBodyIsCappedSmall) {
    // Redirects whose bodies the client never keeps: a short page, one at the
    // cap, one without end, one that announces gigabytes. Then a 3xx that is
    // not followed (no Location): its body is the reply, capped as usual.
    const auto redirect = [this](std::string body) {
        // Builds a 302 to /target with the given body. The body is what varies between the cases;
        // the redirect itself is sound each time.
        FakeReply moved = FakeReply::json(302, std::move(body));
        moved.headers = {{"Location", fake.origin() + "/target"}, {"content-type", "text/html"}};
        return moved;
    };
    fake.replyAlways("GET", "/target", FakeReply::ok("arrived"));
    fake.replyAlways("GET", "/page", redirect("<html>Moved</html>"));
    // Exactly at the cap, so the redirect is still followed.
    fake.replyAlways("GET", "/at-cap", redirect(std::string(HttpClient::maxRedirectBodyBytes, 'p')));
    FakeReply endless = redirect(std::string(64 * 1024, 'e'));
    endless.endless = true;
    fake.replyAlways("GET", "/endless", endless);
    FakeReply announced = redirect(std::string(64 * 1024, 'a'));
    announced.announcedLength = uint64_t{3} << 30;
    fake.replyAlways("GET", "/announced", announced);
    // With no Location there is nowhere to go, so the 300 is returned as it is even though
    // following is on. Its 200 KiB lie well under the 1 MiB that the request allows.
    fake.replyAlways("GET", "/unfollowed", FakeReply::json(300, std::string(200 * 1024, 'u')));

    TempDir dir;
    struct Case {
        const char* path;
        bool toFile;
        std::optional<HttpError::Kind> failure;
        // Compared only when failure is empty; it is the body of the final reply, from memory or
        // from the file.
        std::string body;
    };
    const Case cases[] = {
        {"/page", false, std::nullopt, "arrived"},
        {"/page", true, std::nullopt, "arrived"},
        {"/at-cap", false, std::nullopt, "arrived"},
        {"/endless", false, HttpError::Kind::Other, ""},
        {"/endless", true, HttpError::Kind::Other, ""},
        {"/announced", false, HttpError::Kind::Other, ""},
        {"/unfollowed", false, std::nullopt, std::string(200 * 1024, 'u')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.toFile ? " to a file" : " in memory"));
        HttpRequest request;
        request.url = fake.origin() + c.path;
        request.followRedirects = true;
        // 1 MiB for the reply proper. The endless and announced redirects end as Other and not
        // TooLarge, which tells the redirect cap from this one.
        request.maxBodyBytes = 1u << 20;
        if (c.toFile) request.responseFile = dir / "reply.bin";
        if (c.failure) {
            // Other, not TimedOut: ended by the cap, not by a time limit.
            EXPECT_EQ(failureOf(*fake.client(), request), *c.failure);
            if (c.toFile) {
                // The /page case left the seven bytes of "arrived" under this same name. A size of
                // 0 therefore shows both that the old content is gone and that no part of the
                // redirect's body was written.
                EXPECT_EQ(std::filesystem::file_size(dir / "reply.bin"), 0u);
            }
        } else {
            const auto response = fake.client()->perform(request);
            EXPECT_EQ(c.toFile ? TempDir::read(dir / "reply.bin") : response.body, c.body);
            // Counts the final reply alone: 7 for "arrived", without the bytes of the redirect
            // page before it.
            EXPECT_EQ(response.bodyBytes, c.body.size());
        }
    }
}

TEST_F(HttpClientTest, TheTimeOutIsAnIdleLimitUnderACeiling) {
    // 12 bytes, one every 250 ms: longer than the idle limit in all, but never
    // silent for that long, even when a loaded machine stretches a pause many
    // times over.
    fake.replyAlways("GET", "/trickle", FakeReply::trickled("twelve bytes", 250ms));
    fake.replyAlways("GET", "/stall", FakeReply::delayed(5s));
    TempDir dir;
    const auto source = dir.write("source.bin", std::string(64 * 1024, 'u'));
    // 14 bytes at 200 ms each take about 2.8 s, again more than the 2 s idle limit, this time as
    // the answer to an upload.
    fake.replyAlways("PUT", "/put", FakeReply::trickled("stored, slowly", 200ms));

    // The argument is the idle limit: the longest silence allowed, not the length of the whole
    // exchange.
    auto idle = fake.hooks(2s);
    HttpRequest trickle;
    trickle.url = fake.origin() + "/trickle";
    EXPECT_EQ(HttpClient(idle).perform(trickle).body, "twelve bytes");

    HttpRequest put;
    put.method = "PUT";
    put.url = fake.origin() + "/put";
    put.bodyFile = source;
    EXPECT_EQ(HttpClient(idle).perform(put).body, "stored, slowly");

    HttpRequest stall;
    stall.url = fake.origin() + "/stall";
    // Without the idle limit the stalled reply would arrive, long before the ceiling.
    EXPECT_EQ(failureOf(HttpClient(idle), stall), HttpError::Kind::TimedOut) << "a silent reply ends at the idle limit";

    // The copy keeps the 2 s idle limit. The trickle sends a byte every 250 ms and so never
    // reaches it; only the 800 ms ceiling can end this exchange, which needs about 3 s. Both
    // limits report TimedOut.
    auto ceiling = idle;
    ceiling.ceiling = 800ms;
    EXPECT_EQ(failureOf(HttpClient(ceiling), trickle), HttpError::Kind::TimedOut);
}

TEST_F(HttpClientTest, StreamsABodyFromAFileAndTheReplyIntoAFileWithProgress) {
    TempDir dir;
    const std::string payload(300000, 'p');
    const auto source = dir.write("source.bin", payload);
    fake.replyAlways("PUT", "/put/x", FakeReply::ok("stored"));
    fake.replyAlways("GET", "/big", FakeReply::ok(std::string(200000, 'b')));

    HttpRequest put;
    put.method = "PUT";
    put.url = fake.origin("uploads.vellumtide.test") + "/put/x";
    put.headers = {{"content-type", "application/octet-stream"}};
    put.bodyFile = source;
    uint64_t lastUploaded = 0;
    // Keeps the highest count seen, so the check does not depend on what the last call reports.
    // Returning true lets the exchange go on; false would cancel it.
    put.onProgress = [&](const HttpProgress& progress) {
        lastUploaded = std::max(lastUploaded, progress.uploaded);
        return true;
    };
    EXPECT_EQ(fake.client()->perform(put).body, "stored");
    EXPECT_EQ(fake.lastRequest().body, payload);
    // The request sets no length itself; the client has to take it from the size of the file.
    EXPECT_EQ(fake.lastRequest().header("content-length"), std::to_string(payload.size()));
    EXPECT_FALSE(fake.lastRequest().hasHeader("expect"));
    EXPECT_EQ(lastUploaded, payload.size());

    HttpRequest download;
    download.url = fake.origin("downloads.vellumtide.test") + "/big";
    download.responseFile = dir / "reply.bin";
    const auto response = fake.client()->perform(download);
    // With responseFile set the body goes to disk only, and bodyBytes is the caller's way to learn
    // its size.
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(response.bodyBytes, 200000u);
    EXPECT_EQ(TempDir::read(dir / "reply.bin"), std::string(200000, 'b'));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "reply.bin").c_str(), &info), 0);
    // The mask drops the file type bits. 0600 means that only the owner can read the reply.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HttpClientTest, FailuresAreToldApart) {
    fake.replyAlways("GET", "/slow", FakeReply::delayed(2s));
    fake.replyAlways("GET", "/dropped", FakeReply::dropped());

    HttpRequest slow;
    slow.url = fake.origin() + "/slow";
    // 150 ms of allowed silence against a reply that takes 2 s to begin.
    EXPECT_EQ(failureOf(*fake.client(150ms), slow), HttpError::Kind::TimedOut);

    HttpRequest dropped;
    dropped.url = fake.origin() + "/dropped";
    EXPECT_EQ(failureOf(*fake.client(), dropped), HttpError::Kind::ConnectionDropped);

    // The fake's certificate is not trusted without its CA.
    auto untrusting = fake.hooks();
    // The request is still the one for /dropped, which gave ConnectionDropped above. Getting Tls
    // now shows that the handshake fails before the route is reached.
    untrusting.extraCaFile.reset();
    EXPECT_EQ(failureOf(HttpClient(untrusting), dropped), HttpError::Kind::Tls);

    // A name the certificate does not cover fails verification too.
    HttpClient::TestHooks otherName = fake.hooks();
    // The entry reads host:port:address and leads the name to the fake on the loopback address.
    // The CA stays trusted, so the name is the only thing wrong.
    otherName.resolve.push_back("elsewhere.example:" + std::to_string(fake.port()) + ":127.0.0.1");
    HttpRequest wrongHost;
    wrongHost.url = "https://elsewhere.example:" + std::to_string(fake.port()) + "/dropped";
    EXPECT_EQ(failureOf(HttpClient(otherName), wrongHost), HttpError::Kind::Tls);

    HttpClient::TestHooks closedPort = fake.hooks();
    // Replaces the whole list, so that the name leads to port 1 of this machine, where the test
    // counts on nothing listening.
    closedPort.resolve = {"api.vellumtide.test:1:127.0.0.1"};
    HttpRequest refused;
    refused.url = "https://api.vellumtide.test:1/x";
    EXPECT_EQ(failureOf(HttpClient(closedPort), refused), HttpError::Kind::ConnectFailed);

    HttpRequest plain;
    // A plain http address is an error in itself and is reported as Other, not as a failed
    // connection.
    plain.url = "http://api.vellumtide.test/x";
    EXPECT_EQ(failureOf(*fake.client(), plain), HttpError::Kind::Other);
}

TEST_F(HttpClientTest, CancelsThroughTheProgressCallbackOrTheFlag) {
    // The 3 s delay keeps the exchange open long enough for the cancellation to be what ends it.
    fake.replyAlways("GET", "/slow", FakeReply::delayed(3s));
    HttpRequest byCallback;
    byCallback.url = fake.origin() + "/slow";
    byCallback.onProgress = [](const HttpProgress&) { return false; };
    EXPECT_EQ(failureOf(*fake.client(), byCallback), HttpError::Kind::Cancelled);

    // Set before the exchange starts, so no second thread is needed. The request holds a pointer
    // to the flag, which has to outlive perform.
    std::atomic<bool> cancelled{true};
    HttpRequest byFlag;
    byFlag.url = fake.origin() + "/slow";
    byFlag.cancelled = &cancelled;
    EXPECT_EQ(failureOf(*fake.client(), byFlag), HttpError::Kind::Cancelled);
}

TEST_F(HttpClientTest, RefusesHeaderTextThatWouldSplitTheRequest) {
    HttpRequest request;
    request.url = fake.origin() + "/x";
    // Sent as it stands, the CR LF would end the x-bad line and turn the rest into a header of its
    // own.
    request.headers = {{"x-bad", "a\r\nx-injected: 1"}};
    EXPECT_EQ(failureOf(*fake.client(), request), HttpError::Kind::Other);
    // The refusal comes before anything is sent: the fake has seen no request at all.
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(HttpClientTest, AMissingBodyFileIsALocalFailure) {
    HttpRequest request;
    request.method = "PUT";
    request.url = fake.origin() + "/x";
    request.bodyFile = "/nonexistent/file.bin";
    // LocalFile lets a caller tell a problem on its own disk from one with the network or the
    // service.
    EXPECT_EQ(failureOf(*fake.client(), request), HttpError::Kind::LocalFile);
}

}  // namespace
}  // namespace vt
