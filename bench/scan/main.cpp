// Generates a corpus shaped like a heavy user's profile (2,500 Claude Code and
// Codex files, about 460 MB, skewed sizes, sub-agent transcripts, records
// modelled on the tools' own), then times SessionReader::identity over every
// file with four reads in flight, against SHA-256 alone over the same files
// with four in flight. Prints files/s, MB/s, peak RSS and, last,
// "ratio: <read time / hash time>". The corpus is deleted at the end, unless
// a folder is given to keep it in (bench_scan <folder>). For a profiler,
// `bench_scan <folder> read [every]` only reads (every file, or every
// every-th one, once), taking the corpus already in the folder if there is one.

#include "core/PeakMemory.h"
#include "SessionCorpus.h"

#include "sessions/SessionFileReader.h"
#include "sessions/SessionReader.h"
#include "text/JsonReader.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kInFlight = 4;
constexpr int kRuns = 5;

using vt::bench::CorpusFile;

std::vector<CorpusFile> makeCorpus(const fs::path& root) {
    return vt::bench::makeProfileCorpus([&](vt::SessionSource source, int index) {
        return root / (source == vt::SessionSource::codex ? "codex" : "claude") / std::to_string(index % 40);
    });
}

// The corpus a previous run left in the folder, if any.
std::vector<CorpusFile> keptCorpus(const fs::path& root) {
    std::vector<CorpusFile> files;
    if (!fs::is_directory(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".jsonl") continue;
        const bool codex = fs::relative(entry.path(), root).begin()->string() == "codex";
        files.push_back({entry.path(), codex ? vt::SessionSource::codex : vt::SessionSource::claudeCode,
                         static_cast<uint64_t>(entry.file_size())});
    }
    std::sort(files.begin(), files.end(), [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
    return files;
}

uint64_t medianBytes(const std::vector<CorpusFile>& files) {
    std::vector<uint64_t> sizes;
    for (const CorpusFile& file : files) sizes.push_back(file.bytes);
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<long>(sizes.size() / 2), sizes.end());
    return sizes.empty() ? 0 : sizes[sizes.size() / 2];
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

double cpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall time, and in `cpu` the processor time all threads took: on a machine
// shared with other work the second varies far less than the first.
double timed(const std::vector<CorpusFile>& files, const std::function<void(const CorpusFile&)>& work,
             double* cpu = nullptr) {
    const double before = cpuSeconds();
    const double wall = vt::bench::timedInFlight(files, kInFlight, work);
    if (cpu) *cpu = cpuSeconds() - before;
    return wall;
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/vt-bench-scan-XXXXXX";
    const bool keep = argc > 1;
    const char* made = keep ? argv[1] : ::mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = made;
    const bool readOnly = argc > 2 && std::string_view(argv[2]) == "read";
    const auto generated = Clock::now();
    std::vector<CorpusFile> files = readOnly ? keptCorpus(root) : std::vector<CorpusFile>();
    if (files.empty()) files = makeCorpus(root);
    uint64_t bytes = 0;
    for (const CorpusFile& file : files) bytes += file.bytes;
    uint64_t largest = 0;
    for (const CorpusFile& file : files) largest = std::max(largest, file.bytes);
    std::printf("corpus: %zu files, %.1f MB (median %.0f KB, largest %.1f MB), made in %.1f s\n", files.size(),
                bytes / 1e6, medianBytes(files) / 1e3, largest / 1e6,
                std::chrono::duration<double>(Clock::now() - generated).count());

    if (readOnly) {
        const size_t every = argc > 3 ? std::stoul(argv[3]) : 1;
        std::vector<CorpusFile> some;
        for (size_t i = 0; i < files.size(); i += std::max<size_t>(every, 1)) some.push_back(files[i]);
        std::printf("read: %.3f s (%zu files)\n", timed(some, readFile), some.size());
        return 0;
    }

    auto hash = [](const CorpusFile& file) { hashFile(file.path); };
    // Warm the page cache and both code paths once.
    timed(files, hash);
    vt::testing::restartPeakCount();
    timed(files, readFile);
    const long peakReadKb = vt::testing::peakKilobytes();

    double hashBest = 1e9, readBest = 1e9, parseBest = 1e9, hashCpu = 1e9, readCpu = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        double cpu = 0;
        hashBest = std::min(hashBest, timed(files, hash, &cpu));
        hashCpu = std::min(hashCpu, cpu);
        readBest = std::min(readBest, timed(files, readFile, &cpu));
        readCpu = std::min(readCpu, cpu);
        parseBest = std::min(parseBest, timed(files, parseFile));
    }
    if (!keep) fs::remove_all(root);

    const double mb = bytes / 1e6;
    std::printf("sha256 alone: %.3f s, %.0f files/s, %.0f MB/s\n", hashBest, files.size() / hashBest, mb / hashBest);
    std::printf("hash + json:  %.3f s (lines parsed, nothing counted; %.2fx hashing)\n", parseBest,
                parseBest / hashBest);
    std::printf("read:         %.3f s, %.0f files/s, %.0f MB/s\n", readBest, files.size() / readBest, mb / readBest);
    std::printf("processor time: sha256 %.3f s, read %.3f s (%.2fx)\n", hashCpu, readCpu, readCpu / hashCpu);
    std::printf("peak RSS while reading: %.1f MB (%d in flight)\n", peakReadKb / 1024.0, kInFlight);
    std::printf("checksum: %llu\n", static_cast<unsigned long long>(sink.load()));
    std::printf("ratio: %.3f\n", readBest / hashBest);
    return 0;
}
