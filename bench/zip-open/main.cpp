// Writes three archives in a temporary folder (the large ones sparse): 65,535
// small stored entries; one stored entry of 16 MiB followed by 2,900 fake end
// records, each naming the archive from its start as its directory; one of
// 1 GiB followed by one such record. Times ChatZipArchive::openFile on each
// against libzip's zip_open of the same file, prints what the structure check
// reads (calls and bytes) and peak RSS, and, last, "ratio: <number>": the
// three opens' time over the three zip_opens' (each the best of five runs).
// The folder is deleted at the end.

#include "CraftedZip.h"
#include "PeakMemory.h"

#include "chats/ChatZipArchive.h"
#include "chats/ChatZipLayout.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const int kRuns = std::getenv("VT_BENCH_RUNS") ? std::atoi(std::getenv("VT_BENCH_RUNS")) : 5;
constexpr uint64_t kMiB = uint64_t{1} << 20;

void writeMany(const fs::path& path, size_t count) {
    std::vector<vt::testing::CraftedEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        entries.push_back({"x/" + std::to_string(i) + ".txt", "entry " + std::to_string(i) + "\n", false});
    }
    std::ofstream(path, std::ios::binary) << vt::testing::craftZip(entries).bytes;
}

// The zeros are left as a hole in the file.
void writeZerosWithFakeEnds(const fs::path& path, uint64_t dataBytes, size_t fakes) {
    const vt::testing::ZerosZip zip = vt::testing::craftZerosZip(dataBytes, fakes, vt::testing::FakeEnds::NamingTheStart);
    std::ofstream out(path, std::ios::binary);
    out << zip.head;
    out.seekp(static_cast<std::streamoff>(zip.head.size() + zip.zeros));
    out << zip.tail;
}

double bestSeconds(const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

struct Reads {
    uint64_t calls = 0;
    uint64_t bytes = 0;
};

Reads layoutReads(const fs::path& path) {
    Reads reads;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto size = static_cast<uint64_t>(fs::file_size(path));
    const auto readAt = [&](uint64_t offset, size_t length) {
        ++reads.calls;
        std::string out(offset < size ? static_cast<size_t>(std::min<uint64_t>(length, size - offset)) : 0, '\0');
        const ssize_t n = out.empty() ? 0 : ::pread(fd, out.data(), out.size(), static_cast<off_t>(offset));
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        reads.bytes += out.size();
        return out;
    };
    (void)vt::ChatZipLayout::read(readAt, size);
    ::close(fd);
    return reads;
}

}  // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / ("vt-bench-zip-open-" + std::to_string(getpid()));
    fs::create_directories(folder);
    struct Case {
        const char* name;
        fs::path path;
        bool opens;
    };
    const Case cases[] = {
        {"65,535 entries", folder / "many.zip", true},
        {"16 MiB, then 2,900 fake end records", folder / "fakes.zip", true},
        {"1 GiB, then one fake end record", folder / "large.zip", true},
    };
    writeMany(cases[0].path, 65535);
    writeZerosWithFakeEnds(cases[1].path, 16 * kMiB, 2900);
    writeZerosWithFakeEnds(cases[2].path, 1024 * kMiB, 1);

    double oursTotal = 0;
    double libzipTotal = 0;
    for (const auto& c : cases) {
        bool opened = false;
        const double ours = bestSeconds([&] { opened = vt::ChatZipArchive::openFile(c.path) != nullptr; });
        const double libzip = bestSeconds([&] {
            int error = 0;
            zip_t* archive = zip_open(c.path.c_str(), ZIP_RDONLY, &error);
            if (archive) zip_discard(archive);
        });
        const Reads reads = layoutReads(c.path);
        const double ratio = ours / libzip;
        oursTotal += ours;
        libzipTotal += libzip;
        std::printf("%s (%.1f MB): open %.2f ms%s, zip_open %.2f ms, %.2f x; the check reads %llu bytes in %llu calls\n",
                    c.name, static_cast<double>(fs::file_size(c.path)) / kMiB, ours * 1e3, opened == c.opens ? "" : " (WRONG VERDICT)",
                    libzip * 1e3, ratio, static_cast<unsigned long long>(reads.bytes),
                    static_cast<unsigned long long>(reads.calls));
    }
    fs::remove_all(folder);
    std::printf("peak RSS: %ld MB\n", vt::bench::peakRssMb());
    std::printf("ratio: %.3f\n", oursTotal / libzipTotal);
    return 0;
}
