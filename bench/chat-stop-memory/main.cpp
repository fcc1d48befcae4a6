// Makes an export of many of the smallest ChatGPT conversations that make a
// row and reads it as the app does, each read on a worker thread that stays
// alive after it, idle, as a pool's workers do. One read ends by itself and
// its rows are freed by the caller: what the rows took at their peak is the
// baseline. Then four reads in a row are stopped once their rows are built,
// and after each, once the freeing threads have nothing left, the memory the
// process holds beside what it held before the reads is printed. Last, how
// long a small value handed over to be freed waits while a large one is
// freed, against the same wait alone, and "ratio: <held after the four
// stopped reads / the rows' peak>". VT_BENCH_STOP_ROWS sets the number of
// conversations (default 1,000,000), VT_BENCH_RELEASE_STRINGS the large
// value's strings (default 10,000,000).

#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"
#include "chats/ChatReadStopped.h"
#include "core/PeakMemory.h"
#include "core/chats/StoppedReads.h"
#include "text/ReleaseElsewhere.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

size_t setting(const char* name, size_t otherwise) {
    const char* value = std::getenv(name);
    return value ? std::strtoull(value, nullptr, 10) : otherwise;
}

long mb(long kilobytes) { return kilobytes / 1024; }

void awaitFreeingDone() {
    while (vt::ReleaseElsewhere::pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// How long a small value handed over waits until it is freed, behind a
// value of `strings` strings handed over just before it (none where 0).
double smallWaitBehind(size_t strings) {
    std::vector<std::string> large;
    large.reserve(strings);
    for (size_t i = 0; i < strings; ++i) large.push_back("a string past the short form " + std::to_string(i));
    vt::ReleaseElsewhere::now(std::move(large));
    const Clock::time_point start = Clock::now();
    vt::ReleaseElsewhere::awaiting(std::vector<std::string>(16, std::string(64, 's')), std::stop_token());
    const double waited = msSince(start);
    awaitFreeingDone();
    return waited;
}

}  // namespace

int main() {
    const size_t count = setting("VT_BENCH_STOP_ROWS", 1000000);
    const vt::ChatFile big{u"conversations.json", {}, vt::testing::smallestChatGptExport(count)};

    std::stop_source stop;
    const vt::ChatParserSet parsers = vt::testing::stoppingParsers(stop);
    const vt::ChatFile stopper = vt::testing::stoppingFile();

    vt::testing::KeptWorkers workers;
    // Measured from here, without giving back what the export's making freed:
    // what the process holds after the reads is compared as it is.
    vt::testing::restartPeakCount();
    const long before = mb(vt::testing::residentKilobytes());
    // The rows go to the caller, which frees them in time, as the app's
    // model does when the next read's rows take their place.
    vt::ChatRead ended;
    workers.run([&] { ended = vt::ChatExportReader().read({big}); });
    const size_t rows = ended.rows ? ended.rows->size() : 0;
    ended = vt::ChatRead();
    const long peak = mb(vt::testing::peakKilobytes()) - before;
    const long afterEnded = mb(vt::testing::residentKilobytes()) - before;
    if (rows == 0 || peak <= 0) {
        std::fprintf(stderr, "the export gave no rows\n");
        return 1;
    }
    std::printf("rows: %zu\n", rows);
    std::printf("the rows' peak: %ld MB\n", peak);
    std::printf("held after the read that ended: %ld MB\n", afterEnded);

    long held = 0;
    for (int i = 1; i <= 4; ++i) {
        stop = std::stop_source();
        bool stopped = false;
        workers.run([&] {
            try {
                vt::ChatExportReader(parsers).read({big, stopper}, stop.get_token());
            } catch (const vt::ChatReadStopped&) {
                stopped = true;
            }
        });
        if (!stopped) {
            std::fprintf(stderr, "the read did not stop\n");
            return 1;
        }
        awaitFreeingDone();
        held = mb(vt::testing::residentKilobytes()) - before;
        std::printf("held after %d stopped read%s: %ld MB\n", i, i == 1 ? "" : "s", held);
    }

    const size_t strings = setting("VT_BENCH_RELEASE_STRINGS", 10000000);
    const double alone = smallWaitBehind(0);
    const double behind = smallWaitBehind(strings);
    std::printf("a small value's wait to be freed, alone: %.2f ms\n", alone);
    std::printf("and behind %zu strings handed over before it: %.2f ms\n", strings, behind);
    std::printf("ratio: %.4f\n", static_cast<double>(held) / static_cast<double>(peak));
    return 0;
}
