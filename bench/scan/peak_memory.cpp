// Reads one file the way the application does and prints the peak resident
// memory of the process, to check the memory bounds on hostile files by hand:
//   bench_read_peak session <file.jsonl>
//   bench_read_peak chat <file.zip|file.json>
// Prints the outcome, the longest line or largest input, and "peak: <MB>".

#include "core/PeakMemory.h"

#include "chats/ChatReader.h"
#include "sessions/SessionReader.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

using vt::testing::peakKilobytes;

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "session") != 0 && std::strcmp(argv[1], "chat") != 0)) {
        std::fprintf(stderr, "usage: %s session|chat <file>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path file = argv[2];
    std::printf("start: %.1f MB\n", static_cast<double>(peakKilobytes()) / 1024.0);
    if (std::strcmp(argv[1], "session") == 0) {
        try {
            const vt::SessionIdentity identity = vt::SessionReader::identity(file, std::nullopt);
            std::printf("read: %lld lines, %lld valid\n", static_cast<long long>(identity.lineCount),
                        static_cast<long long>(identity.metrics.validLines));
        } catch (const std::exception& error) {
            std::printf("failed: %s\n", error.what());
        }
    } else {
        const vt::ChatRead read = vt::ChatReader().read({file});
        std::printf("read: ok %d, %zu rows, error: %s\n", read.ok ? 1 : 0, read.rows ? read.rows->size() : 0,
                    read.error.value_or("none").c_str());
    }
    std::printf("peak: %.1f MB\n", static_cast<double>(peakKilobytes()) / 1024.0);
    return 0;
}
