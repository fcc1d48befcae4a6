/*
 * Drives the uploader, for session files and for chats, against an in-process fake service and
 * checks what was sent, what the ledger recorded, which progress was reported and which waits were
 * asked for. An upload runs as a prepare call, a PUT to the presigned address and a complete call;
 * a conflict answer can turn it into a duplicate, a failure or the resumption of an earlier
 * upload. A test builds an item or a chat with the fixture's helpers, installs faults or seeds an
 * earlier upload, sends, and reads the requests back from the fake. The fake recognises content by
 * its hash, so cases that share a fixture mostly use content of their own.
 */
#include "service/Uploader.h"

#include "support/FakeUploads.h"
#include "support/ManualClock.h"
#include "chats/ChatRow.h"
#include "service/CancellationError.h"
#include "service/Prepared.h"
#include "support/FakeService.h"
#include "support/TempDir.h"
#include "text/JsonReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <cstdio>
#include <functional>
#include <mutex>

using namespace std::chrono_literals;

namespace vt {
namespace {

using test::FakeReply;
using test::FakeService;
using test::FakeUploads;
using test::ManualClock;
using test::RecordedRequest;
using test::TempDir;
using Fault = FakeUploads::Fault;

// Every progress report of one upload, checked for the caller's promises.
class ProgressLog {
public:
    // The callback keeps a pointer to this log, so the log must outlive the upload it is handed
    // to. The lock lets reports come from a thread other than the test's.
    Uploader::ProgressCallback callback() {
        return [this](double value) {
            std::lock_guard lock(mutex_);
            values_.push_back(value);
        };
    }
    std::vector<double> values() const {
        // Copies under the lock, so the checks below work on a snapshot that later reports cannot
        // change.
        std::lock_guard lock(mutex_);
        return values_;
    }
    // Never backwards, at most 0.95 until the end, and 1.0 last.
    void expectFinished() const {
        const auto all = values();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back(), 1.0);
        // The last value is left out of the cap but is still compared with the one before it.
        // Reports of 0, 0.4, 0.95, 1.0 pass; 0.5, 1.0, 1.0 fail, because the 1.0 in the middle is
        // above the transfer share. So 1.0 may be reported once, at the end.
        for (size_t i = 0; i + 1 < all.size(); ++i) {
            EXPECT_LE(all[i], Uploader::transferShare) << "report " << i;
            EXPECT_LE(all[i], all[i + 1]) << "report " << i;
        }
    }
    // An empty log passes too: an upload may fail before its first report.
    void expectNotFinished() const {
        for (double value : values()) EXPECT_LE(value, Uploader::transferShare);
    }

private:
    mutable std::mutex mutex_;
    std::vector<double> values_;
};

// Answers requests to one path in turn with the given faults, then normally.
FakeUploads::FaultPicker inTurn(std::string method, std::string pathPrefix, std::vector<Fault> faults) {
    // Held through shared pointers so that copies of the returned picker use up one common queue,
    // and so that the lambda, whose captures are const, can still change it.
    auto queue = std::make_shared<std::vector<Fault>>(std::move(faults));
    auto mutex = std::make_shared<std::mutex>();
    return [=](const RecordedRequest& request) {
        std::lock_guard lock(*mutex);
        // A request that does not match passes without using up a fault. The match is by prefix:
        // "/api/contribute/uploads" also covers the complete and resume calls, but a single fault
        // goes to the prepare call because that comes first.
        if (request.method != method || !request.path.starts_with(pathPrefix) || queue->empty()) return Fault{};
        Fault next = queue->front();
        queue->erase(queue->begin());
        return next;
    };
}

// The fake answers with this status without acting on the request, so a refused prepare leaves no
// upload behind and a refused PUT stores no bytes.
Fault refuse(int status, std::string body = "{}") {
    return Fault{Fault::Kind::Refuse, FakeReply::json(status, std::move(body)), 0ms};
}
// The request takes effect on the fake but its answer is lost, so the client cannot tell this from
// a request that never arrived.
Fault drop() {
    return Fault{Fault::Kind::ActThenDrop, {}, 0ms};
}
Fault conflict(const char* body) {
    return refuse(409, body);
}

// 300,017 bytes: 300,000 for the first line, its line end, and 16 for the second line with its
// own.
const std::string kSession = std::string(300000, 'x') + "\n{\"type\":\"user\"}\n";

// Gives each test its own fake service, folder, ledger and clock. The members are built in the
// order they are declared, and later ones use earlier ones: the uploads attach to the service, the
// ledger lies in the folder, and the uploader takes the API client, ledger and clock. Reordering
// them would hand out members that are not built yet.
class UploaderTest : public ::testing::Test {
protected:
    FakeService service;
    FakeUploads uploads{service};
    TempDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>(dir / "ledger.json");
    std::shared_ptr<const APIClient> api = std::make_shared<APIClient>(
        service.origin(), service.client(), [] { return std::optional<std::string>(FakeService::kDefaultToken); });
    Uploader uploader{api, ledger, service.client(), clock};
    ProgressLog progress;
    int items_ = 0;

    // Writes the content to disk and describes it with the matching size and hash, as the uploader
    // compares the file with that description before sending. Using a name twice in one test
    // overwrites the earlier file.
    UploadItem sessionItem(const std::string& content, const std::string& name = "rollout-1.jsonl") {
        UploadItem item;
        item.session.source = SessionSource::claudeCode;
        item.session.url = dir.write(name, content);
        item.session.byteSize = static_cast<int64_t>(content.size());
        item.identity.source = "claude_code";
        item.identity.sessionId = "sess-1";
        item.identity.contentSha256 = FakeUploads::sha256Hex(content);
        item.identity.byteSize = static_cast<int64_t>(content.size());
        // Fixed whatever the content holds: the uploader passes the count on as given, so a
        // one-line file is still described with 3 lines.
        item.identity.lineCount = 3;
        return item;
    }

    // Key, title and file name are the same for all chats made here, so the JSONL alone tells two
    // of them apart on the service.
    ChatRow chatRow(const std::string& jsonl) {
        ChatRow row;
        row.key = "0:c1";
        row.platform = "chatgpt";
        row.title = "Trip plan";
        row.filename = "chatgpt-trip-plan-c1.jsonl";
        row.jsonl = jsonl;
        return row;
    }

    // A session of its own content, so that no two items conflict.
    UploadItem numberedItem(const std::string& prefix) {
        // The number goes into both the content and the name: the first item ends in "1", the
        // second in "2", so they differ in hash and in ledger entry. The count starts again with
        // each test, which gets a new fixture.
        const std::string n = std::to_string(++items_);
        return sessionItem(kSession + n, prefix + n + ".jsonl");
    }

    // Returns the service error the upload ended with. Other exceptions pass through and fail the
    // test. If the upload succeeds, a failure is recorded and the value returned merely satisfies
    // the signature.
    APIError uploadFailure(const UploadItem& item) {
        try {
            uploader.upload(item, progress.callback());
        } catch (const APIError& error) {
            return error;
        }
        ADD_FAILURE() << "the upload was expected to fail";
        return APIError::signedOut();
    }

    // One upload that ends a duplicate, or fails with `expected` when given;
    // either way its progress reports keep their promises.
    void expectDuplicateOrFailure(const std::optional<APIError>& expected,
                                  const std::function<UploadOutcome(const Uploader::ProgressCallback&)>& send) {
        // A log of its own per call: reports of two uploads in one log would run backwards where
        // the second begins.
        ProgressLog log;
        try {
            EXPECT_EQ(send(log.callback()), UploadOutcome::duplicate());
            EXPECT_FALSE(expected);
            log.expectFinished();
        } catch (const APIError& error) {
            // Ends this helper and not the calling test, but it must come before the dereference
            // of an empty `expected`.
            ASSERT_TRUE(expected) << error.what();
            EXPECT_EQ(error, *expected);
            log.expectNotFinished();
        }
    }

    // Returns copies in the order the fake recorded them, refused requests included. The path is
    // matched by prefix, so "/put/up_1" would also find "/put/up_10".
    std::vector<RecordedRequest> requestsTo(const std::string& method, const std::string& pathPrefix) {
        std::vector<RecordedRequest> found;
        for (const auto& request : service.requests())
            if (request.method == method && request.path.starts_with(pathPrefix)) found.push_back(request);
        return found;
    }
};

TEST_F(UploaderTest, SendsASessionAndRecordsIt) {
    const UploadItem item = sessionItem(kSession);
    const UploadOutcome outcome = uploader.upload(item, progress.callback());

    // The fake numbers its uploads from 1, and the fixture is new, so the first one is "up_1".
    EXPECT_EQ(outcome, UploadOutcome::uploaded("up_1"));
    const auto sent = uploads.upload("up_1");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, "uploaded");
    EXPECT_EQ(sent->receivedSha256, item.identity.contentSha256);
    EXPECT_EQ(sent->prepareBody, Uploader::prepareBody(item));

    // The PUT carries the presigned headers and nothing of the service client's.
    const auto puts = requestsTo("PUT", "/put/");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].host, FakeUploads::kPutHost);
    // The escaped slash arrives as it was given: decoding or escaping it again would change the
    // address that was signed.
    EXPECT_EQ(puts[0].query, "X-Amz-Signature=abc%2F");
    EXPECT_EQ(puts[0].header("content-type"), "application/octet-stream");
    EXPECT_EQ(puts[0].header("x-amz-checksum"), "signed");
    // The access token is meant for the service's origin, while the PUT goes to another host.
    // Accept and Expect are among the headers libcurl can add on its own, so they have to be
    // suppressed.
    for (const char* absent : {"authorization", "x-vellumtide-desktop-version", "accept", "expect", "user-agent"})
        EXPECT_FALSE(puts[0].hasHeader(absent)) << absent;

    const auto entry = ledger->entry(item.session.url);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->status, LedgerEntry::Status::submitted);
    EXPECT_EQ(entry->uploadId, "up_1");
    EXPECT_EQ(entry->contentSha256, item.identity.contentSha256);
    EXPECT_EQ(entry->byteSize, item.identity.byteSize);
    // A second ledger opened on the same path reads what is on disk, not what the first one holds
    // in memory.
    EXPECT_EQ(Ledger(dir / "ledger.json").entry(item.session.url), entry) << "written to the file";
    progress.expectFinished();
    const auto reports = progress.values();
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](double v) { return v > 0 && v <= 0.95; }))
        << "the transfer reports its progress";
    // The first PUT went through, and waits come only between PUT attempts.
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(UploaderTest, SendsAChatWithoutTouchingTheLedger) {
    // The middle line is blank. It is left out of the line count but sent and hashed like the
    // rest, which the body comparison below shows.
    const ChatRow row = chatRow("{\"a\":1}\n   \n{\"b\":2}\n");
    EXPECT_EQ(uploader.uploadChat(row, progress.callback()), UploadOutcome::uploaded("up_1"));
    const auto sent = uploads.upload("up_1");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, "uploaded");
    EXPECT_EQ(sent->receivedSha256, FakeUploads::sha256Hex(row.jsonl));
    EXPECT_EQ(requestsTo("PUT", "/put/").at(0).body, row.jsonl);
    progress.expectFinished();
    // Opening the fixture's ledger creates no file, so its absence means that nothing was saved.
    EXPECT_FALSE(std::filesystem::exists(dir / "ledger.json"));
}

TEST_F(UploaderTest, SessionPrepareBody) {
    UploadItem item = sessionItem("abc\n", "nested/agent-7.jsonl");
    // With the identity's source cleared, the "claude_code" expected below has to come from the
    // session's own source.
    item.identity.source.reset();
    item.identity.agentId = "agent-7";
    item.session.isSubagentByPath = true;
    // Compared as parsed JSON, so spacing plays no part. The size of 4 is "abc" and its line end,
    // and the file name is the last part of the path, without "nested/".
    const auto expected = JsonReader::parseOnce(
        R"({"source":"claude_code","client_session_id":"sess-1","is_subagent":true,"agent_id":"agent-7",)"
        R"("original_filename":"agent-7.jsonl","content_sha256":")" +
        item.identity.contentSha256 +
        R"(","byte_size":4,"line_count":3,"pii_redacted":false,"client_metrics":{"schema_version":1,"rights_reaffirmed":true}})");
    EXPECT_EQ(Uploader::prepareBody(item), expected);

    // Missing ids are sent as explicit nulls, whereas the superseded fields checked below are
    // absent altogether unless the file has grown.
    item.identity.sessionId.reset();
    item.identity.agentId.reset();
    item.session.isSubagentByPath = false;
    // Either mark makes a subagent: the path was enough above, and here the content alone is.
    item.identity.isSubagentByContent = true;
    item.sendState = SendState::recorded(LedgerEntry{});
    const JsonValue recorded = Uploader::prepareBody(item);
    EXPECT_TRUE(recorded.find("client_session_id")->isNull());
    EXPECT_TRUE(recorded.find("agent_id")->isNull());
    EXPECT_EQ(recorded.boolAt("is_subagent"), true);
    EXPECT_EQ(recorded.find("supersedes_content_sha256"), nullptr);

    // Only a grown file names what it replaces, with the hash and size last sent; the merely
    // recorded state above does not.
    item.sendState = SendState::grown("old-hash", 750);
    const JsonValue grown = Uploader::prepareBody(item);
    EXPECT_EQ(*grown.stringAt("supersedes_content_sha256"), "old-hash");
    EXPECT_EQ(grown.int64At("superseded_byte_size"), 750);
}

TEST_F(UploaderTest, ChatPrepareBody) {
    // The 19 bytes are 8 for the first line, 3 for the blank one and 8 for the last, line ends
    // included. The blank line holds a space and a tab, so 2 lines are counted.
    const ChatRow row = chatRow("{\"a\":1}\n \t\n{\"b\":2}\n");
    const auto expected = JsonReader::parseOnce(
        R"({"source":"chatgpt","original_filename":"chatgpt-trip-plan-c1.jsonl","content_sha256":")" +
        FakeUploads::sha256Hex(row.jsonl) +
        R"(","byte_size":19,"line_count":2,"pii_redacted":false,"client_metrics":{"schema_version":1,"rights_reaffirmed":true}})");
    EXPECT_EQ(Uploader::chatPrepareBody(row), expected);
    EXPECT_EQ(Uploader::nonBlankLineCount(""), 0);
    // Text after the last line end counts as a line of its own.
    EXPECT_EQ(Uploader::nonBlankLineCount("a"), 1);
    EXPECT_EQ(Uploader::nonBlankLineCount("a\n\xE2\x80\x83\nb"), 2) << "an em space alone is blank";
}

TEST_F(UploaderTest, PutTimeoutGrowsWithSize) {
    // The values fit 50,000 bytes a second with a floor of 60 s: 10,000,000 bytes give 200 s,
    // while 1,000,000 would give 20 s and are raised to the floor.
    EXPECT_EQ(Uploader::putTimeout(1000000), 60s);
    EXPECT_EQ(Uploader::putTimeout(10000000), 200s);
    EXPECT_EQ(Uploader::putTimeout(0), 60s);
    // The ceiling is far beyond: only an uplink under 5 kB/s meets it.
    EXPECT_EQ(Uploader::putCeiling(1000000), 1h);
    // At 5,000 bytes a second 100,000,000 bytes take 20,000 s; the 200 s that 1,000,000 bytes
    // would take are raised to the floor of an hour.
    EXPECT_EQ(Uploader::putCeiling(100000000), 20000s);
}

// What one PUT attempt asks of the client.
struct PutLimits {
    std::chrono::milliseconds idle;
    std::chrono::milliseconds ceiling;
    uint64_t replyCap;
    // Needed by the Each matcher below, which compares all three limits of every attempt.
    bool operator==(const PutLimits&) const = default;
    // GoogleTest finds this by argument-dependent lookup and prints the limits instead of raw
    // bytes when a comparison fails.
    friend void PrintTo(const PutLimits& limits, std::ostream* out) {
        *out << "idle " << limits.idle.count() << " ms, ceiling " << limits.ceiling.count() << " ms, reply cap "
             << limits.replyCap;
    }
};

TEST_F(UploaderTest, PutLimitIsIdleTimeAndItsReplyIsBounded) {
    const APIError failed = APIError::offline(Uploader::transferFailedMessage);
    // The fake stores the bytes and then sends the given reply in place of its own.
    auto answer = [](FakeReply reply) { return Fault{Fault::Kind::ActThenReply, std::move(reply), 0ms}; };
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        std::optional<APIError> expected;  // nullopt: uploaded
        // Uploaded: the PUTs the service answered. Failed: the attempts made.
        size_t puts;
    };
    // The cap is inclusive: a reply of exactly that many bytes is accepted. One byte more fails
    // the attempt like a broken transfer, although the bytes were stored, so it is tried again
    // until three attempts are used up.
    const std::vector<Case> cases = {
        {"a slow but steady reply", {answer(FakeReply::trickled("stored, slowly but surely", 20ms, 2))}, std::nullopt, 1},
        {"a reply at the cap", {answer(FakeReply::ok(std::string(Uploader::maxPutReplyBytes, ' ')))}, std::nullopt, 1},
        {"replies past the cap",
         std::vector<Fault>(3, answer(FakeReply::ok(std::string(Uploader::maxPutReplyBytes + 1, ' ')))), failed, 3},
    };
    // Counted, not timed: what each attempt asks of the client (that an idle
    // limit ends only a silent transfer is the client's own test), and the
    // attempts themselves, which a connection a loaded machine lets the
    // service drop before the request still counts among.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the hooks that refer to it, and once per case so that the count starts
        // at zero.
        std::vector<PutLimits> asked;
        HttpClient::TestHooks hooks = service.hooks();
        hooks.observe = [&asked](const HttpRequest& request) {
            if (request.method == "PUT") asked.push_back({request.idleTimeout, request.timeout, request.maxBodyBytes});
        };
        // This client carries the PUTs and is the one observed. The prepare and complete calls
        // still go through the fixture's API client, which has no such hook.
        const Uploader local(api, ledger, std::make_shared<const HttpClient>(hooks), std::make_shared<ManualClock>());
        uploads.setFaults(inTurn("PUT", "/put/", c.faults));
        service.clearRequests();
        const UploadItem item = numberedItem("idle");
        ProgressLog log;
        try {
            local.upload(item, log.callback());
            EXPECT_FALSE(c.expected);
        } catch (const APIError& error) {
            ASSERT_TRUE(c.expected) << error.what();
            EXPECT_EQ(error, *c.expected);
        }
        // The limits follow from the size. An item here is 300,018 bytes, which is small enough
        // for both floors: 60 s idle and an hour in total.
        const auto size = static_cast<uint64_t>(item.identity.byteSize);
        const PutLimits expected{Uploader::putTimeout(size), Uploader::putCeiling(size), Uploader::maxPutReplyBytes};
        // Each also holds for an empty list, so it is the counts checked next that tell whether
        // any PUT was made.
        EXPECT_THAT(asked, ::testing::Each(expected));
        EXPECT_EQ(c.expected ? asked.size() : requestsTo("PUT", "/put/").size(), c.puts);
    }
}

TEST_F(UploaderTest, FileChangedSinceReadingFailsBeforeAnyCall) {
    const UploadItem item = sessionItem(kSession);
    // One more byte makes the file 300,018 bytes long while the item still says 300,017. The size
    // is compared before the prepare call, so the service hears nothing.
    std::FILE* file = std::fopen(item.session.url.c_str(), "ab");
    std::fputc('\n', file);
    std::fclose(file);
    EXPECT_EQ(uploadFailure(item), APIError::invalid(Uploader::changedMessage));
    EXPECT_EQ(service.requestCount(), 0u);
}

// The file is streamed at PUT time: once it no longer has the size that was
// described to the service, sending it again cannot succeed.
TEST_F(UploaderTest, FileChangedDuringTheTransferIsNotRetried) {
    const UploadItem item = sessionItem(kSession);
    // Changes the file while the fake is handling the PUT. The drop alone would be retried after a
    // wait; the new size turns it into a final failure, so there is one PUT and no wait.
    uploads.setFaults([&](const RecordedRequest& request) {
        if (request.method != "PUT") return Fault{};
        std::FILE* file = std::fopen(item.session.url.c_str(), "ab");
        std::fputs("more\n", file);
        std::fclose(file);
        return drop();
    });
    EXPECT_EQ(uploadFailure(item), APIError::invalid(Uploader::changedMessage));
    EXPECT_EQ(uploads.putCount(), 1);
    EXPECT_TRUE(clock->sleeps().empty());
    EXPECT_FALSE(ledger->entry(item.session.url));

    // Grown before the PUT began: refused without sending a wrong length.
    const UploadItem grown = numberedItem("g");
    uploads.setFaults([&](const RecordedRequest& request) {
        // Compared exactly, not by prefix, so that just the prepare call makes the file grow:
        // after the uploader's first size check and before it opens the file for the PUT.
        if (request.path == "/api/contribute/uploads") {
            std::FILE* file = std::fopen(grown.session.url.c_str(), "ab");
            std::fputs("more\n", file);
            std::fclose(file);
        }
        return Fault{};
    });
    EXPECT_EQ(uploadFailure(grown), APIError::invalid(Uploader::changedMessage));
    // Still the one PUT of the first half.
    EXPECT_EQ(uploads.putCount(), 1);
}

TEST_F(UploaderTest, UnreadableFileFailsWithTheFileError) {
    UploadItem item = sessionItem(kSession);
    item.session.url = dir / "gone.jsonl";
    // A local file problem keeps its own exception type, so a caller can tell it from an APIError
    // of the service.
    EXPECT_THROW(uploader.upload(item, progress.callback()), std::filesystem::filesystem_error);
    EXPECT_EQ(service.requestCount(), 0u);

    // A FIFO under a session's name fails at once instead of blocking the open.
    item.session.url = dir / "pipe.jsonl";
    // Opening a FIFO for reading normally waits until someone opens it for writing, which nobody
    // does here.
    ASSERT_EQ(::mkfifo(item.session.url.c_str(), 0600), 0);
    EXPECT_THROW(uploader.upload(item, progress.callback()), std::filesystem::filesystem_error);
    EXPECT_EQ(service.requestCount(), 0u);
}

// Unsafe presigned answers are refused before the PUT.
TEST_F(UploaderTest, RefusesInsecureAddressesAndHeaders) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> url;
        JsonMembers headers;
    };
    // An acceptable address, so that in the header cases below the header is the sole reason for
    // the refusal.
    const auto https = [this](const std::string& id) { return service.origin(FakeUploads::kPutHost) + "/put/" + id; };
    // The scheme is compared exactly, so capitals are refused as well. A line break in a value
    // would end the header and start another one, and a space, a colon or nothing at all makes no
    // valid header name.
    const std::vector<Case> cases = {
        {"plain http", [this](const std::string& id) { return "http://" + std::string(FakeUploads::kPutHost) + "/put/" + id; }, {}},
        {"no scheme", [](const std::string& id) { return "//uploads.vellumtide.test/put/" + id; }, {}},
        {"not a url", [](const std::string& id) { return "https://uploads.vellumtide.test/put/" + id + " x"; }, {}},
        {"scheme in capitals", [](const std::string& id) { return "HTTPS://uploads.vellumtide.test/put/" + id; }, {}},
        {"line break in value", https, {{"x-meta", JsonValue::string("a\r\nx-evil: 1")}}},
        {"nul in value", https, {{"x-meta", JsonValue::string(std::string("a\0b", 3))}}},
        {"space in name", https, {{"x meta", JsonValue::string("a")}}},
        {"colon in name", https, {{"x-meta:", JsonValue::string("a")}}},
        {"empty name", https, {{"", JsonValue::string("a")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uploads.setUploadUrl(c.url);
        uploads.setUploadHeaders(c.headers);
        // New content per case: the refusal comes after the prepare call, so the fake already
        // holds this content as prepared and would answer a second prepare with a conflict.
        const UploadItem item = numberedItem("s");
        EXPECT_EQ(uploadFailure(item), APIError::invalid(Uploader::insecureAddressMessage));
        EXPECT_EQ(uploads.putCount(), 0);
        EXPECT_FALSE(ledger->entry(item.session.url));
    }
    // The fake's own count covers the PUTs it acted on; the request log also shows that none
    // arrived at any path.
    EXPECT_TRUE(requestsTo("PUT", "/").empty());
}

TEST_F(UploaderTest, ServiceFailuresPassThroughUnchanged) {
    struct Case {
        const char* name;
        Fault fault;
        const char* method;
        const char* path;
        APIError expected;
    };
    // A body with an "error" text supplies the message, and an unreadable one such as "<html>"
    // gets the general sentence with the status. The path ending in "up_" passes over the prepare
    // call and hits complete.
    const std::vector<Case> cases = {
        {"prepare 500", refuse(500, "<html>"), "POST", "/api/contribute/uploads",
         APIError::server(500, "Something went wrong (500). Try again.")},
        {"prepare 429", refuse(429, R"({"error":"Slow down."})"), "POST", "/api/contribute/uploads",
         APIError::rateLimited("Slow down.")},
        {"prepare 401", refuse(401), "POST", "/api/contribute/uploads", APIError::signedOut()},
        {"prepare 426", refuse(426, R"({"error":"Update."})"), "POST", "/api/contribute/uploads",
         APIError::updateRequired("Update.")},
        {"complete 500", refuse(500, R"({"error":"Broken."})"), "POST", "/api/contribute/uploads/up_",
         APIError::server(500, "Broken.")},
        {"complete 422", refuse(422, R"({"error":"Mismatch."})"), "POST", "/api/contribute/uploads/up_",
         APIError::verificationFailed("Mismatch.")},
        {"complete dropped", drop(), "POST", "/api/contribute/uploads/up_", APIError::offline()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One fault per case: if the uploader repeated a failed prepare or complete call, the
        // second try would succeed and the case would end at "no failure".
        uploads.setFaults(inTurn(c.method, c.path, {c.fault}));
        const UploadItem item = numberedItem("f");
        ProgressLog log;
        try {
            uploader.upload(item, log.callback());
            ADD_FAILURE() << "no failure";
        } catch (const APIError& error) {
            EXPECT_EQ(error, c.expected);
        }
        // Also holds for the dropped complete call, where the service did act: without an answer
        // nothing is recorded.
        EXPECT_FALSE(ledger->entry(item.session.url));
        log.expectNotFinished();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "ledger.json"));
}

TEST_F(UploaderTest, PutRetriesServerAndTransportFailures) {
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        std::optional<APIError> expected;  // nullopt: uploaded
        // The waits asked of the clock, in order. There is one fewer than the attempts, because
        // none follows the last.
        std::vector<Clock::Duration> waits;
        size_t puts;
    };
    const APIError refused503 = APIError::server(503, "The upload was refused (503). Try again.");
    const APIError dropped = APIError::offline(Uploader::transferFailedMessage);
    // At most three attempts, with 2 s and then 4 s between them. Drops, 302, 500 and 503 are
    // retried, while 403 and 409 end the upload at once. In the last case the 302 and the 500 use
    // up the queue and the third PUT succeeds, hence two waits and three PUTs.
    const std::vector<Case> cases = {
        {"503 then 200", {refuse(503)}, std::nullopt, {2s}, 2},
        {"503 three times", {refuse(503), refuse(503), refuse(503)}, refused503, {2s, 4s}, 3},
        {"403 at once", {refuse(403)}, APIError::server(403, "The upload was refused (403). Try again."), {}, 1},
        {"409 at once", {refuse(409)}, APIError::server(409, "The upload was refused (409). Try again."), {}, 1},
        {"two drops then 200", {drop(), drop()}, std::nullopt, {2s, 4s}, 3},
        {"dropped three times", {drop(), drop(), drop()}, dropped, {2s, 4s}, 3},
        {"302 is retried", {refuse(302), refuse(500)}, std::nullopt, {2s, 4s}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock per case, because the waits of earlier cases would otherwise be counted in.
        auto waitClock = std::make_shared<ManualClock>();
        const Uploader local(api, ledger, service.client(), waitClock);
        uploads.setFaults(inTurn("PUT", "/put/", c.faults));
        service.clearRequests();
        const UploadItem item = numberedItem("r");
        ProgressLog log;
        try {
            const UploadOutcome outcome = local.upload(item, log.callback());
            EXPECT_FALSE(c.expected);
            // A dropped PUT has already delivered its bytes, yet sending them again still ends as
            // an upload and not as a duplicate.
            EXPECT_FALSE(outcome.isDuplicate());
            EXPECT_EQ(ledger->entry(item.session.url)->uploadId, outcome.uploadedId());
            log.expectFinished();
        } catch (const APIError& error) {
            ASSERT_TRUE(c.expected) << error.what();
            EXPECT_EQ(error, *c.expected);
            EXPECT_FALSE(ledger->entry(item.session.url));
            log.expectNotFinished();
        }
        EXPECT_EQ(waitClock->sleeps(), c.waits);
        // Counts the PUTs that reached the fake, refused and dropped ones included.
        EXPECT_EQ(requestsTo("PUT", "/put/").size(), c.puts);
    }
}

TEST_F(UploaderTest, CancelledWaitEndsTheUpload) {
    std::stop_source stop;
    uploads.setFaults([&](const RecordedRequest& request) {
        if (request.method != "PUT") return Fault{};
        // The stop is requested while the PUT is still being answered. The 503 alone would lead to
        // a 2 s wait and another attempt; with the stop set the upload ends as cancelled and the
        // 503 is not reported.
        stop.request_stop();
        return refuse(503);
    });
    const UploadItem item = sessionItem(kSession);
    EXPECT_THROW(uploader.upload(item, progress.callback(), stop.get_token()), CancellationError);
    EXPECT_TRUE(clock->sleeps().empty());
    EXPECT_EQ(uploads.putCount(), 0) << "refused before the fake kept anything";
    EXPECT_FALSE(ledger->entry(item.session.url));
}

TEST_F(UploaderTest, SessionConflictsFollowTheirExistingStatus) {
    struct Case {
        const char* name;
        const char* body;
        std::optional<APIError> expected;
        // The status the ledger must hold afterwards; nullopt means no entry at all.
        std::optional<LedgerEntry::Status> recorded;
    };
    // The status "upload_failed", spelled exactly so, fails the upload with or without an id.
    // Otherwise an id or a status is enough for a duplicate, and with neither the service's own
    // text is the error. The id 5 is a number and not a string, so it counts as missing.
    const std::vector<Case> cases = {
        {"earlier upload failed", R"({"error":"x","existing_id":"up_9","existing_status":"upload_failed"})",
         APIError::server(409, Uploader::earlierFailedMessage), std::nullopt},
        {"failed without id", R"({"error":"x","existing_status":"upload_failed"})",
         APIError::server(409, Uploader::earlierFailedMessage), std::nullopt},
        {"neither id nor status", R"({"error":"Already being handled.","existing_id":5})",
         APIError::invalid("Already being handled."), std::nullopt},
        {"already uploaded", R"({"error":"x","existing_id":"up_9","existing_status":"uploaded"})", std::nullopt,
         LedgerEntry::Status::duplicate},
        {"id without status", R"({"error":"x","existing_id":"up_9"})", std::nullopt, LedgerEntry::Status::duplicate},
        {"prepared without id", R"({"error":"x","existing_status":"prepared"})", std::nullopt,
         LedgerEntry::Status::duplicate},
        {"status compared exactly", R"({"error":"x","existing_status":"Upload_Failed"})", std::nullopt,
         LedgerEntry::Status::duplicate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uploads.setFaults(inTurn("POST", "/api/contribute/uploads", {conflict(c.body)}));
        const UploadItem item = numberedItem("c");
        expectDuplicateOrFailure(c.expected, [&](const auto& report) { return uploader.upload(item, report); });
        const auto entry = ledger->entry(item.session.url);
        EXPECT_EQ(entry.has_value(), c.recorded.has_value());
        if (entry && c.recorded) {
            EXPECT_EQ(entry->status, *c.recorded);
            // The id named in the conflict is not taken over: "up_9" does not appear in the entry.
            EXPECT_EQ(entry->uploadId, std::nullopt);
            EXPECT_EQ(entry->contentSha256, item.identity.contentSha256);
        }
    }
    EXPECT_EQ(uploads.putCount(), 0);
}

TEST_F(UploaderTest, ConflictOnCompleteIsResolvedToo) {
    // The conflict arrives after the bytes were sent. It is still a duplicate, and progress must
    // go on from the transfer share to 1.0.
    uploads.setFaults(inTurn("POST", "/api/contribute/uploads/up_1/complete",
                             {conflict(R"({"error":"x","existing_id":"up_0","existing_status":"uploaded"})")}));
    const UploadItem item = sessionItem(kSession);
    EXPECT_EQ(uploader.upload(item, progress.callback()), UploadOutcome::duplicate());
    EXPECT_EQ(ledger->entry(item.session.url)->status, LedgerEntry::Status::duplicate);
    progress.expectFinished();
}

// An earlier prepare of the same content that never completed is finished:
// by completing it when its bytes arrived, else by resuming and sending again.
TEST_F(UploaderTest, ResumesAnEarlierPreparedUpload) {
    for (const bool bytesArrived : {true, false}) {
        SCOPED_TRACE(bytesArrived ? "bytes arrived" : "bytes missing");
        // The last letter gives the two rounds different hashes; otherwise the second would meet
        // the upload completed by the first.
        const std::string content = kSession + (bytesArrived ? "a" : "b");
        const UploadItem item = sessionItem(content, bytesArrived ? "a.jsonl" : "b.jsonl");
        FakeUploads::Upload earlier;
        earlier.id = bytesArrived ? "up_x" : "up_y";
        earlier.contentSha256 = item.identity.contentSha256;
        earlier.byteSize = item.identity.byteSize;
        // The fake can complete an upload when it has received bytes for it. Left unset, these
        // fields stand for a prepare whose PUT never arrived.
        if (bytesArrived) {
            earlier.receivedSha256 = earlier.contentSha256;
            earlier.receivedBytes = earlier.byteSize;
        }
        uploads.seed(earlier);
        service.clearRequests();
        ProgressLog log;

        EXPECT_EQ(uploader.upload(item, log.callback()), UploadOutcome::uploaded(earlier.id));
        EXPECT_EQ(uploads.upload(earlier.id)->status, "uploaded");
        // With the bytes there, completing is enough and no resume or PUT is made. Without them
        // the upload is resumed once and sent once.
        EXPECT_EQ(requestsTo("POST", "/api/contribute/uploads/" + earlier.id + "/resume").size(), bytesArrived ? 0u : 1u);
        EXPECT_EQ(requestsTo("PUT", "/put/" + earlier.id).size(), bytesArrived ? 0u : 1u);
        const auto entry = ledger->entry(item.session.url);
        ASSERT_TRUE(entry);
        // Recorded as submitted under the earlier id, although the prepare call met content the
        // service already knew.
        EXPECT_EQ(entry->status, LedgerEntry::Status::submitted);
        EXPECT_EQ(entry->uploadId, earlier.id);
        log.expectFinished();
    }
}

TEST_F(UploaderTest, FailedResumeEndsTheUpload) {
    const UploadItem item = sessionItem(kSession);
    // Seeded without received bytes, so it cannot simply be completed and the uploader has to go
    // through resume, where the fault waits.
    uploads.seed(FakeUploads::Upload{"up_z", {}, item.identity.contentSha256, item.identity.byteSize});
    uploads.setFaults(inTurn("POST", "/api/contribute/uploads/up_z/resume", {refuse(500, R"({"error":"Nope."})")}));
    EXPECT_EQ(uploadFailure(item), APIError::server(500, "Nope."));
    EXPECT_FALSE(ledger->entry(item.session.url));
}

TEST_F(UploaderTest, ChatConflictsFollowTheirExistingStatus) {
    struct Case {
        const char* name;
        const char* body;
        std::optional<APIError> expected;  // nullopt: a duplicate
    };
    // Differs from sessions in one case: a conflict with neither id nor status is a duplicate for
    // a chat, where a session fails with the service's text.
    const std::vector<Case> cases = {
        {"earlier upload failed", R"({"error":"x","existing_id":"up_9","existing_status":"upload_failed"})",
         APIError::server(409, Uploader::earlierFailedMessage)},
        {"failed without id", R"({"error":"x","existing_status":"upload_failed"})",
         APIError::server(409, Uploader::earlierFailedMessage)},
        {"neither id nor status", R"({"error":"x"})", std::nullopt},
        {"already uploaded", R"({"error":"x","existing_id":"up_9","existing_status":"uploaded"})", std::nullopt},
        {"id without status", R"({"error":"x","existing_id":"up_9"})", std::nullopt},
        {"prepared without id", R"({"error":"x","existing_status":"prepared"})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uploads.setFaults(inTurn("POST", "/api/contribute/uploads", {conflict(c.body)}));
        // The same chat can serve in all cases, because the fault answers the prepare call before
        // the fake keeps anything.
        expectDuplicateOrFailure(c.expected,
                                 [&](const auto& report) { return uploader.uploadChat(chatRow("{\"a\":1}\n"), report); });
    }
    EXPECT_EQ(uploads.putCount(), 0);
    uploads.setFaults(inTurn("PUT", "/put/", {refuse(503), refuse(503), refuse(503)}));
    try {
        // Other content than in the loop. The three refusals use up the attempts, and the last
        // status becomes the error.
        uploader.uploadChat(chatRow("{\"b\":1}\n"), progress.callback());
        ADD_FAILURE() << "no failure";
    } catch (const APIError& error) {
        EXPECT_EQ(error, APIError::server(503, "The upload was refused (503). Try again."));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "ledger.json"));
}

// A chat whose PUT failed leaves its upload prepared on the service: the next
// send finishes that upload (its bytes never arrived, so it is resumed and
// sent again) instead of taking the conflict for a duplicate.
TEST_F(UploaderTest, AChatLeftHalfSentIsFinishedOnTheNextTry) {
    struct Case {
        const char* name;
        std::vector<Fault> faults;
    };
    const std::vector<Case> cases = {
        {"PUT refused", {refuse(403)}},
        {"three failed attempts", {refuse(503), refuse(503), refuse(503)}},
    };
    // Numbers the content and predicts the id together: finishing an upload creates no new one, so
    // the second case gets "up_2".
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatRow row = chatRow("{\"conversation\":" + std::to_string(++n) + "}\n");
        // The first send uses up the whole queue, since 403 ends it at once and three 503s take
        // its three attempts. The second send therefore meets no faults.
        uploads.setFaults(inTurn("PUT", "/put/", c.faults));
        EXPECT_THROW(uploader.uploadChat(row, progress.callback()), APIError);
        const std::string id = "up_" + std::to_string(n);
        ASSERT_EQ(uploads.upload(id)->status, "prepared");

        service.clearRequests();
        ProgressLog log;
        EXPECT_EQ(uploader.uploadChat(row, log.callback()), UploadOutcome::uploaded(id));
        const auto sent = uploads.upload(id);
        EXPECT_EQ(sent->status, "uploaded");
        EXPECT_EQ(sent->receivedSha256, FakeUploads::sha256Hex(row.jsonl));
        EXPECT_EQ(requestsTo("POST", "/api/contribute/uploads/" + id + "/resume").size(), 1u);
        EXPECT_EQ(requestsTo("PUT", "/put/" + id).size(), 1u);
        EXPECT_EQ(requestsTo("POST", "/api/contribute/uploads/" + id + "/complete").size(), 2u)
            << "tried as it stood, then after the new PUT";
        log.expectFinished();
    }
    EXPECT_EQ(uploads.uploads().size(), cases.size()) << "no second upload of the same chat";
    EXPECT_FALSE(std::filesystem::exists(dir / "ledger.json"));
}

// What the service already holds decides a chat sent again.
TEST_F(UploaderTest, AChatSentAgainFollowsWhatTheServiceHolds) {
    struct Case {
        const char* name;
        const char* status;
        bool bytesArrived;
        std::optional<UploadOutcome> outcome;  // nullopt: fails with the earlier-failure sentence
        size_t puts;
    };
    const std::vector<Case> cases = {
        {"uploaded", "uploaded", true, UploadOutcome::duplicate(), 0},
        {"failed on the service", "upload_failed", true, std::nullopt, 0},
        {"prepared, bytes arrived", "prepared", true, UploadOutcome::uploaded("up_c2"), 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatRow row = chatRow("{\"held\":" + std::to_string(n) + "}\n");
        FakeUploads::Upload earlier;
        // The id holds the case's index, so the third case is "up_c2", the id its row in the table
        // expects; reordering the table breaks that.
        earlier.id = "up_c" + std::to_string(n++);
        earlier.contentSha256 = FakeUploads::sha256Hex(row.jsonl);
        earlier.byteSize = static_cast<int64_t>(row.jsonl.size());
        earlier.status = c.status;
        if (c.bytesArrived) {
            earlier.receivedSha256 = earlier.contentSha256;
            earlier.receivedBytes = earlier.byteSize;
        }
        uploads.seed(earlier);
        service.clearRequests();
        ProgressLog log;
        try {
            // When no outcome is expected, a send that returns at all fails this comparison, so no
            // separate check for a missing exception is needed.
            EXPECT_EQ(uploader.uploadChat(row, log.callback()), c.outcome);
            log.expectFinished();
        } catch (const APIError& error) {
            EXPECT_FALSE(c.outcome) << error.what();
            EXPECT_EQ(error, APIError::server(409, Uploader::earlierFailedMessage));
            log.expectNotFinished();
        }
        EXPECT_EQ(requestsTo("PUT", "/").size(), c.puts);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "ledger.json"));
}

}  // namespace
}  // namespace vt
