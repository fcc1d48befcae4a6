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

    HttpResponse get(const HttpClient& client, const std::string& url) {
        HttpRequest request;
        request.url = url;
        return client.perform(request);
    }

    HttpError::Kind failureOf(const HttpClient& client, const HttpRequest& request) {
        try {
            client.perform(request);
        } catch (const HttpError& error) {
            return error.kind();
        }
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
    EXPECT_EQ(response.header("Content-Type"), "application/json");
    const auto seen = fake.lastRequest();
    EXPECT_EQ(seen.host, "api.vellumtide.test");
    EXPECT_EQ(seen.body, "raw body");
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
    fake.replyAlways("GET", "/teapot", FakeReply::json(418, "short and stout"));
    EXPECT_EQ(get(*fake.client(), fake.origin() + "/teapot").status, 418);
    EXPECT_EQ(get(*fake.client(), fake.originWithPort("uploads.vellumtide.test") + "/teapot").status, 418);
    EXPECT_EQ(fake.lastRequest().host, "uploads.vellumtide.test");
}

TEST_F(HttpClientTest, RedirectsAreReturnedUnlessFollowingIsAsked) {
    FakeReply moved = FakeReply::json(302, "");
    moved.headers = {{"Location", fake.origin() + "/target"}};
    fake.replyAlways("GET", "/moved", moved);
    fake.replyAlways("GET", "/target", FakeReply::ok("arrived"));

    const auto direct = get(*fake.client(), fake.origin() + "/moved");
    EXPECT_EQ(direct.status, 302);
    EXPECT_EQ(fake.requestCount(), 1u);

    HttpRequest follow;
    follow.url = fake.origin() + "/moved";
    follow.followRedirects = true;
    const auto followed = fake.client()->perform(follow);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "arrived");
    EXPECT_EQ(followed.effectiveUrl, fake.origin() + "/target");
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
    put.onProgress = [&](const HttpProgress& progress) {
        lastUploaded = std::max(lastUploaded, progress.uploaded);
        return true;
    };
    EXPECT_EQ(fake.client()->perform(put).body, "stored");
    EXPECT_EQ(fake.lastRequest().body, payload);
    EXPECT_EQ(fake.lastRequest().header("content-length"), std::to_string(payload.size()));
    EXPECT_FALSE(fake.lastRequest().hasHeader("expect"));
    EXPECT_EQ(lastUploaded, payload.size());

    HttpRequest download;
    download.url = fake.origin("downloads.vellumtide.test") + "/big";
    download.responseFile = dir / "reply.bin";
    const auto response = fake.client()->perform(download);
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(response.bodyBytes, 200000u);
    EXPECT_EQ(TempDir::read(dir / "reply.bin"), std::string(200000, 'b'));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "reply.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HttpClientTest, FailuresAreToldApart) {
    fake.replyAlways("GET", "/slow", FakeReply::delayed(2s));
    fake.replyAlways("GET", "/dropped", FakeReply::dropped());

    HttpRequest slow;
    slow.url = fake.origin() + "/slow";
    EXPECT_EQ(failureOf(*fake.client(150ms), slow), HttpError::Kind::TimedOut);

    HttpRequest dropped;
    dropped.url = fake.origin() + "/dropped";
    EXPECT_EQ(failureOf(*fake.client(), dropped), HttpError::Kind::ConnectionDropped);

    // The fake's certificate is not trusted without its CA.
    auto untrusting = fake.hooks();
    untrusting.extraCaFile.reset();
    EXPECT_EQ(failureOf(HttpClient(untrusting), dropped), HttpError::Kind::Tls);

    // A name the certificate does not cover fails verification too.
    HttpClient::TestHooks otherName = fake.hooks();
    otherName.resolve.push_back("elsewhere.example:" + std::to_string(fake.port()) + ":127.0.0.1");
    HttpRequest wrongHost;
    wrongHost.url = "https://elsewhere.example:" + std::to_string(fake.port()) + "/dropped";
    EXPECT_EQ(failureOf(HttpClient(otherName), wrongHost), HttpError::Kind::Tls);

    HttpClient::TestHooks closedPort = fake.hooks();
    closedPort.resolve = {"api.vellumtide.test:1:127.0.0.1"};
    HttpRequest refused;
    refused.url = "https://api.vellumtide.test:1/x";
    EXPECT_EQ(failureOf(HttpClient(closedPort), refused), HttpError::Kind::ConnectFailed);

    HttpRequest plain;
    plain.url = "http://api.vellumtide.test/x";
    EXPECT_EQ(failureOf(*fake.client(), plain), HttpError::Kind::Other);
}

TEST_F(HttpClientTest, CancelsThroughTheProgressCallbackOrTheFlag) {
    fake.replyAlways("GET", "/slow", FakeReply::delayed(3s));
    HttpRequest byCallback;
    byCallback.url = fake.origin() + "/slow";
    byCallback.onProgress = [](const HttpProgress&) { return false; };
    EXPECT_EQ(failureOf(*fake.client(), byCallback), HttpError::Kind::Cancelled);

    std::atomic<bool> cancelled{true};
    HttpRequest byFlag;
    byFlag.url = fake.origin() + "/slow";
    byFlag.cancelled = &cancelled;
    EXPECT_EQ(failureOf(*fake.client(), byFlag), HttpError::Kind::Cancelled);
}

TEST_F(HttpClientTest, RefusesHeaderTextThatWouldSplitTheRequest) {
    HttpRequest request;
    request.url = fake.origin() + "/x";
    request.headers = {{"x-bad", "a\r\nx-injected: 1"}};
    EXPECT_EQ(failureOf(*fake.client(), request), HttpError::Kind::Other);
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(HttpClientTest, AMissingBodyFileIsALocalFailure) {
    HttpRequest request;
    request.method = "PUT";
    request.url = fake.origin() + "/x";
    request.bodyFile = "/nonexistent/file.bin";
    EXPECT_EQ(failureOf(*fake.client(), request), HttpError::Kind::LocalFile);
}

}  // namespace
}  // namespace vt
