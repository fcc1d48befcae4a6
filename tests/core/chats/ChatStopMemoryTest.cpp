// A stopped chat read gives its memory back as a read that ends does: once
// its rows are freed the process holds what it held before, however many
// reads were stopped in a row. Measured as this process's resident memory,
// so these cases have a test program of their own.

#include "ChatGptExportText.h"
#include "StoppedReads.h"
#include "chats/ChatExportReader.h"
#include "chats/ChatReadStopped.h"
#include "core/PeakMemory.h"
#include "text/ReleaseElsewhere.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vt {
namespace {

// Waits (boundedly) until every value handed over is freed and given back.
bool freeingDone() {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2); std::chrono::steady_clock::now() < until;) {
        if (ReleaseElsewhere::pending() == 0) return true;
        std::this_thread::yield();
    }
    return false;
}

// Each read runs on a worker that stays alive after it, as the app's pool
// keeps its workers: the rows a stopped read built are freed elsewhere, and
// what they took goes back to the system, not to that idle worker's
// allocator. Four stops in a row hold no more than one.
TEST(ChatStopMemory, AStoppedReadGivesItsMemoryBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps freed memory by design";
#endif
    // The allocator keeps the free top of each heap for reuse up to a
    // threshold that grows with the largest block freed (here the rows'
    // vector, a third of what they take): pinned at its least, what is
    // measured is the rows' memory and not that margin.
    ASSERT_EQ(mallopt(M_TRIM_THRESHOLD, 128 * 1024), 1);
    // Made here, so that no read's worker copies them.
    const std::vector<ChatFile> whole = {ChatFile{u"conversations.json", {}, testing::chatGptExport(30000), {}}};
    const std::vector<ChatFile> stoppedPartway = {whole.front(), testing::stoppingFile()};
    std::stop_source stop;
    const ChatParserSet parsers = testing::stoppingParsers(stop);
    testing::KeptWorkers workers;

    // What the rows take at their peak, read whole.
    testing::restartPeakCount();
    const long before = testing::residentKilobytes();
    size_t rows = 0;
    workers.run([&] { rows = ChatExportReader().read(whole).rows.value_or(std::vector<ChatRow>{}).size(); });
    ASSERT_EQ(rows, 30000u);
    const long taken = testing::peakKilobytes() - before;
    ASSERT_GT(taken, 0);

    for (int stops = 1; stops <= 4; ++stops) {
        SCOPED_TRACE(std::to_string(stops) + " stopped reads");
        stop = std::stop_source();
        bool stopped = false;
        workers.run([&] {
            try {
                ChatExportReader(parsers).read(stoppedPartway, stop.get_token());
            } catch (const ChatReadStopped&) {
                stopped = true;
            }
        });
        ASSERT_TRUE(stopped);
        ASSERT_TRUE(freeingDone());
        EXPECT_LT(testing::residentKilobytes() - before, taken / 2)
            << "the rows took " << taken << " kB at their peak";
    }
}

}  // namespace
}  // namespace vt
