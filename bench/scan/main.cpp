// Generates a synthetic corpus of Claude Code and Codex sessions (compact JSON
// lines: long texts, tool calls with large arguments, tool results, several
// models), then times SessionReader::identity over every file with four reads
// in flight, against SHA-256 alone over the same files with four in flight.
// Prints files/s, MB/s, peak RSS and, last, "ratio: <read time / hash time>".
// The corpus is deleted at the end.

#include "core/PeakMemory.h"
#include "SessionCorpus.h"

#include "sessions/SessionFileReader.h"
#include "sessions/SessionReader.h"
#include "text/JsonReader.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kInFlight = 4;
constexpr int kMinFiles = 2000;
constexpr uint64_t kMinBytes = 300ull * 1024 * 1024;
constexpr int kRuns = 5;

using vt::bench::CorpusFile;

std::vector<CorpusFile> makeCorpus(const fs::path& root) {
    return vt::bench::makeSessionCorpus(kMinFiles, kMinBytes, [&](vt::SessionSource source, int index) {
        return root / (source == vt::SessionSource::codex ? "codex" : "claude") / std::to_string(index % 40);
    });
}

// ---- the two scans ----

std::atomic<uint64_t> sink{0};

void hashFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<unsigned char> buffer(256 * 1024);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    off_t offset = 0;
    ssize_t got;
    while ((got = ::pread(fd, buffer.data(), buffer.size(), offset)) > 0) {
        EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(got));
        offset += got;
    }
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    ::close(fd);
    sink += digest[0];
}

void readFile(const CorpusFile& file) {
    const vt::SessionIdentity identity = vt::SessionReader::identity(file.path, file.source);
    sink += static_cast<uint64_t>(identity.messageCount + identity.metrics.toolCalls);
}

// The same reading and hashing with each line only parsed into a JSON value:
// how much of the reading time the JSON reader alone takes.
void parseFile(const CorpusFile& file) {
    thread_local vt::JsonReader reader;
    vt::SessionFileReader::read(file.path, [](std::string_view line) {
        if (reader.parse(line)) ++sink;
    });
}

double timed(const std::vector<CorpusFile>& files, const std::function<void(const CorpusFile&)>& work) {
    return vt::bench::timedInFlight(files, kInFlight, work);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/vt-bench-scan-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = made;
    const auto generated = Clock::now();
    const std::vector<CorpusFile> files = makeCorpus(root);
    uint64_t bytes = 0;
    for (const CorpusFile& file : files) bytes += file.bytes;
    std::printf("corpus: %zu files, %.1f MB, made in %.1f s\n", files.size(), bytes / 1e6,
                std::chrono::duration<double>(Clock::now() - generated).count());

    auto hash = [](const CorpusFile& file) { hashFile(file.path); };
    // Warm the page cache and both code paths once.
    timed(files, hash);
    vt::testing::restartPeakCount();
    timed(files, readFile);
    const long peakReadKb = vt::testing::peakKilobytes();

    double hashBest = 1e9, readBest = 1e9, parseBest = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        hashBest = std::min(hashBest, timed(files, hash));
        readBest = std::min(readBest, timed(files, readFile));
        parseBest = std::min(parseBest, timed(files, parseFile));
    }
    fs::remove_all(root);

    const double mb = bytes / 1e6;
    std::printf("sha256 alone: %.3f s, %.0f files/s, %.0f MB/s\n", hashBest, files.size() / hashBest, mb / hashBest);
    std::printf("hash + json:  %.3f s (lines parsed, nothing counted; %.2fx hashing)\n", parseBest,
                parseBest / hashBest);
    std::printf("read:         %.3f s, %.0f files/s, %.0f MB/s\n", readBest, files.size() / readBest, mb / readBest);
    std::printf("peak RSS while reading: %.1f MB (%d in flight)\n", peakReadKb / 1024.0, kInFlight);
    std::printf("checksum: %llu\n", static_cast<unsigned long long>(sink.load()));
    std::printf("ratio: %.3f\n", readBest / hashBest);
    return 0;
}
