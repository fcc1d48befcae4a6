/*
 * Runs 300 session uploads from four threads against an in-process fake service that refuses,
 * drops or delays a share of the requests, then compares three records of the run: the outcomes
 * the uploader returned, the ledger file on disk and the uploads the service completed. Each
 * worker draws a file, takes its send state from the shared ledger, uploads it and keeps the
 * outcome in its own list. After the join the main thread reduces those lists to the last success
 * per file and checks the ledger entries against that.
 */
#include "service/Uploader.h"

#include "support/FakeUploads.h"
#include "support/ManualClock.h"
#include "support/FakeService.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>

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

// Faults drawn from one seeded generator: refusals, connections dropped after
// the fake acted, and replies slower than the client's time-out.
class RandomFaults {
public:
    // The seed fixes the sequence of rolls, but which request gets which roll depends on how the
    // threads interleave, so the counts can differ between runs.
    explicit RandomFaults(unsigned seed) : random_(seed) {}

    Fault pick(const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        // Rolls are per mille, tested from the lowest band up: 0-29 gives a 500, 30-59 a 503,
        // 60-99 a drop, 100-114 a slow reply and 115-999 no fault. A roll of 72 misses the first
        // band and is a drop.
        const int roll = std::uniform_int_distribution<int>(0, 999)(random_);
        if (roll < 60) return Fault{Fault::Kind::Refuse, FakeReply::json(roll < 30 ? 500 : 503, "{}"), 0ms};
        if (roll < 100) return Fault{Fault::Kind::ActThenDrop, {}, 0ms};
        if (roll < 115) return Fault{Fault::Kind::ActThenDelay, {}, kSlowReply};
        return Fault{};
    }

    // Far above what a loaded machine adds to an ordinary call (600 ms let
    // half the calls time out on a busy machine); the slow replies stay slower.
    static constexpr auto kTimeout = 3s;
    static constexpr auto kSlowReply = 4s;

private:
    std::mutex mutex_;
    std::mt19937 random_;
};

struct Result {
    std::filesystem::path file;
    std::optional<UploadOutcome> outcome;  // nullopt: failed
};

TEST(UploaderFaultRun, LedgerMatchesWhatTheServiceCompleted) {
    FakeService service;
    FakeUploads uploads(service);
    RandomFaults faults(20261216);
    uploads.setFaults([&](const RecordedRequest& request) { return faults.pick(request); });
    TempDir dir;
    auto ledger = std::make_shared<Ledger>(dir / "ledger.json");
    const auto client = service.client(RandomFaults::kTimeout);
    auto api = std::make_shared<APIClient>(service.origin(), client,
                                           [] { return std::optional<std::string>(FakeService::kDefaultToken); });
    const Uploader uploader(api, ledger, client, std::make_shared<ManualClock>());

    constexpr int kFiles = 120;
    constexpr int kUploads = 300;
    constexpr int kThreads = 4;
    std::vector<UploadItem> items(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        // The number makes the content, and so the hash, unique to its file; completedBySha below
        // relies on that.
        const std::string content = "{\"line\":" + std::to_string(i) + "}\n" + std::string(1000 + i * 37, 'z');
        UploadItem& item = items[i];
        item.session.url = dir.write("s/" + std::to_string(i) + ".jsonl", content);
        item.identity.contentSha256 = FakeUploads::sha256Hex(content);
        item.identity.byteSize = static_cast<int64_t>(content.size());
    }

    // Each thread owns the files whose number falls to it, so the uploads of
    // one file happen in order and its last success is the one to find.
    std::vector<std::vector<Result>> results(kThreads);
    std::mutex reasonsMutex;
    std::map<std::string, int> reasons;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 pickFile(t + 1);
            for (int n = 0; n < kUploads / kThreads; ++n) {
                // Maps a draw k in 0..29 to file k * 4 + t: thread 2 drawing 7 gets file 30, and
                // the highest is 29 * 4 + 3 = 119.
                int index = std::uniform_int_distribution<int>(0, kFiles / kThreads - 1)(pickFile) * kThreads + t;
                UploadItem item = items[index];
                // Asked anew for each upload: with 75 draws from 30 files a thread meets files it
                // has already recorded.
                item.sendState = ledger->sendState(item.session.url, item.identity.byteSize);
                Result result{item.session.url, std::nullopt};
                try {
                    result.outcome = uploader.upload(item, {});
                } catch (const APIError& error) {
                    std::lock_guard lock(reasonsMutex);
                    ++reasons[error.what()];
                } catch (const std::exception& error) {
                    // Caught here because an exception that leaves a thread's function ends the
                    // whole process.
                    ADD_FAILURE() << "unexpected failure: " << error.what();
                }
                // Needs no lock: a thread appends to its own inner vector, and the outer one is
                // not resized.
                results[t].push_back(result);
            }
        });
    }
    for (auto& thread : threads) thread.join();

    std::map<std::string, UploadOutcome> lastSuccess;
    std::set<std::string> tried;
    int succeeded = 0;
    int failed = 0;
    for (const auto& perThread : results) {
        for (const auto& result : perThread) {
            tried.insert(result.file);
            if (result.outcome) {
                // Overwrites an earlier success, because the ledger is asked for one entry per
                // file.
                lastSuccess.insert_or_assign(result.file, *result.outcome);
                ++succeeded;
            } else {
                ++failed;
            }
        }
    }
    EXPECT_EQ(succeeded + failed, kUploads);
    for (const auto& [reason, count] : reasons) std::printf("%4d  %s\n", count, reason.c_str());
    EXPECT_GT(succeeded, kUploads / 4) << "the faults are too many for the run to say much";
    EXPECT_GT(failed, 5) << "the faults are too few for the run to say much";

    // The file on disk holds exactly the successful uploads.
    const auto onDisk = Ledger::decode(TempDir::read(dir / "ledger.json"));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->size(), lastSuccess.size());

    // The service may hold completed uploads that the ledger lacks: a complete call dropped after
    // the fake acted counts as a failure here. So the check runs from the ledger to the service
    // and not back.
    std::map<std::string, FakeUploads::Upload> completedBySha;
    for (const auto& upload : uploads.uploads())
        if (upload.status == "uploaded") completedBySha.emplace(upload.contentSha256, upload);

    const Ledger reloaded(dir / "ledger.json");
    for (const auto& item : items) {
        const std::string path = item.session.url;
        SCOPED_TRACE(path);
        const auto entry = reloaded.entry(item.session.url);
        const auto success = lastSuccess.find(path);
        if (success == lastSuccess.end()) {
            EXPECT_FALSE(entry) << "a file whose uploads all failed has an entry";
            continue;
        }
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->contentSha256, item.identity.contentSha256);
        EXPECT_EQ(entry->byteSize, item.identity.byteSize);
        EXPECT_EQ(entry->uploadId, success->second.uploadedId());
        EXPECT_EQ(entry->status, success->second.isDuplicate() ? LedgerEntry::Status::duplicate
                                                               : LedgerEntry::Status::submitted);
        // Whatever the ledger claims, the service has completed that content.
        const auto completed = completedBySha.find(entry->contentSha256);
        ASSERT_NE(completed, completedBySha.end()) << "the service never completed this content";
        // The entry of a duplicate has no upload id, so for it the content match above is the
        // whole check.
        if (entry->uploadId) {
            EXPECT_EQ(*entry->uploadId, completed->second.id);
            EXPECT_EQ(completed->second.receivedSha256, entry->contentSha256);
        }
    }
}

}  // namespace
}  // namespace vt
