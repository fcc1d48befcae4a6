// Makes an export of many of the smallest ChatGPT conversations that make a
// row, reads it whole, and times freeing its rows where they are: the
// baseline. Then reads it again beside a second file whose reading asks the
// read to stop once the first file's rows are built, and times the stop's
// request to the read's end. Prints both and, last, "ratio: <stop / free>".
// VT_BENCH_STOP_ROWS sets the number of conversations (default 1,000,000).

#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadStopped.h"
#include "core/chats/StoppedReads.h"
#include "text/EcmaString.h"
#include "text/ReleaseElsewhere.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
    const char* rowsSetting = std::getenv("VT_BENCH_STOP_ROWS");
    const size_t count = rowsSetting ? std::strtoull(rowsSetting, nullptr, 10) : 1000000;
    const vt::ChatFile big{u"conversations.json", {}, vt::testing::smallestChatGptExport(count)};

    // The baseline: the same rows, freed where they are.
    double freeMs = 0;
    size_t rows = 0;
    {
        vt::ChatRead read = vt::ChatExportReader().read({big});
        rows = read.rows ? read.rows->size() : 0;
        const Clock::time_point start = Clock::now();
        read.rows.reset();
        freeMs = msSince(start);
    }
    if (rows == 0) {
        std::fprintf(stderr, "the export gave no rows\n");
        return 1;
    }

    // The stopped read: the second file asks for the stop as it is read.
    std::stop_source stop;
    std::atomic<Clock::time_point> requested{};
    vt::ChatParserSet parsers = vt::ChatParserSet::standard();
    parsers.jsonFormats.push_back(
        {"stopper", [](const vt::EcmaValue& value) { return value.find(u"stopper") != nullptr; },
         [&](const vt::EcmaValue&) {
             requested = Clock::now();
             stop.request_stop();
             return std::vector<vt::ChatConversation>(1);
         },
         [](const vt::EcmaValue&) { return false; }});  // no array is one, which lets arrays stream
    const vt::ChatFile stopper{u"stop.json", u"{\"stopper\":1}", {}};
    bool stopped = false;
    try {
        vt::ChatExportReader(parsers).read({big, stopper}, stop.get_token());
    } catch (const vt::ChatReadStopped&) {
        stopped = true;
    }
    const double stopMs = msSince(requested.load());
    if (!stopped) {
        std::fprintf(stderr, "the read did not stop\n");
        return 1;
    }
    while (vt::ReleaseElsewhere::pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::printf("rows: %zu\n", rows);
    std::printf("freeing the rows where they are: %.1f ms\n", freeMs);
    std::printf("from the stop's request to the read's end: %.1f ms\n", stopMs);
    std::printf("ratio: %.5f\n", stopMs / freeMs);
    return 0;
}
