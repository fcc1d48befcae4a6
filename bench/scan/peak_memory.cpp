// Reads one file the way the application does and prints the peak resident
// memory of the process, to check the memory bounds on hostile files by hand:
//   bench_read_peak session <file.jsonl>
//   bench_read_peak chat <file.zip|file.json>
//   bench_read_peak                  a long generated Claude Code session
// The baseline is a plain pass over the same file's bytes in 1 MiB blocks,
// in the same process with the peak count started again before each. Prints
// the outcome, both peaks and, last, "ratio: <read peak / plain pass peak>".

#include "core/PeakMemory.h"
#include "SessionCorpus.h"

#include "chats/ChatReader.h"
#include "sessions/SessionReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vt::testing::peakKilobytes;
using vt::testing::restartPeakCount;

constexpr uint64_t kCorpusBytes = 32ull << 20;

double megabytes(long kilobytes) {
    return static_cast<double>(kilobytes) / 1024.0;
}

// Every byte of the file read once through a fixed buffer; the bytes read.
uint64_t plainPass(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    uint64_t total = 0;
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        total += static_cast<uint64_t>(in.gcount());
    }
    return total;
}

void readSession(const fs::path& file) {
    try {
        const vt::SessionIdentity identity = vt::SessionReader::identity(file, std::nullopt);
        std::printf("read: %lld lines, %lld valid\n", static_cast<long long>(identity.lineCount),
                    static_cast<long long>(identity.metrics.validLines));
    } catch (const std::exception& error) {
        std::printf("failed: %s\n", error.what());
    }
}

void readChat(const fs::path& file) {
    const vt::ChatRead read = vt::ChatReader().read({file});
    std::printf("read: ok %d, %zu rows, error: %s\n", read.ok ? 1 : 0, read.rows ? read.rows->size() : 0,
                read.error.value_or("none").c_str());
}

// One long Claude Code session written into the folder: the Claude Code
// sessions of a generated corpus, one after another.
fs::path generatedSession(const fs::path& folder) {
    const std::vector<vt::bench::CorpusFile> files =
        vt::bench::makeSessionCorpus(1, kCorpusBytes, [&](vt::SessionSource, int) { return folder / "parts"; });
    const fs::path session = folder / "long.jsonl";
    std::ofstream out(session, std::ios::binary);
    for (const vt::bench::CorpusFile& part : files) {
        if (part.source == vt::SessionSource::claudeCode) out << std::ifstream(part.path, std::ios::binary).rdbuf();
    }
    fs::remove_all(folder / "parts");
    return session;
}

}  // namespace

int main(int argc, char** argv) {
    const bool own = argc == 1;
    if (!own && (argc != 3 || (std::strcmp(argv[1], "session") != 0 && std::strcmp(argv[1], "chat") != 0))) {
        std::fprintf(stderr, "usage: %s [session|chat <file>]\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::temp_directory_path() / ("bench_read_peak-" + std::to_string(::getpid()));
    const fs::path file = own ? generatedSession(folder) : fs::path(argv[2]);
    const bool chat = !own && std::strcmp(argv[1], "chat") == 0;
    std::error_code unknown;
    const uintmax_t size = fs::file_size(file, unknown);
    std::printf("file: %s, %.1f MB\n", file.c_str(), unknown ? 0.0 : static_cast<double>(size) / (1 << 20));

    restartPeakCount();
    std::printf("start: %.1f MB\n", megabytes(peakKilobytes()));
    const uint64_t bytes = plainPass(file);
    const long baseline = peakKilobytes();
    std::printf("plain pass: %llu bytes, peak: %.1f MB\n", static_cast<unsigned long long>(bytes),
                megabytes(baseline));

    restartPeakCount();
    chat ? readChat(file) : readSession(file);
    const long peak = peakKilobytes();
    std::printf("peak: %.1f MB\n", megabytes(peak));
    if (own) fs::remove_all(folder);
    std::printf("ratio: %.3f\n", static_cast<double>(peak) / static_cast<double>(std::max(baseline, 1L)));
    return 0;
}
