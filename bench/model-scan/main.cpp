// A scan of a synthetic corpus of Claude Code and Codex sessions through
// AppModel::refresh() until every row shows its estimate (the fake service
// answers on loopback, its connection already open as after the start-up
// loads), against the core's reading of the same files with four reads in
// flight, in the same run. While the model scans, a 1 ms timer on the GUI
// thread measures how long the thread went without running it, less the time
// the thread waited for a processor that other work on the machine held: the
// longest such stall is shown, and stalls over 16 ms are counted (the raw
// timer gaps are shown beside them), with the processor time the GUI thread
// took. Prints both times, the stalls and, last,
// "ratio: <model time / read time>".

#include "GapTicker.h"
#include "SessionCorpus.h"

#include "app/support/ModelHarness.h"
#include "sessions/SessionReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <time.h>

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int kInFlight = 4;
constexpr int kMinFiles = 2000;
constexpr uint64_t kMinBytes = 200ull * 1024 * 1024;
constexpr int kRuns = 5;
constexpr qint64 kStallMs = 16;

using vt::bench::CorpusFile;

// bench/scan's corpus, so that both benchmarks read alike: Codex files go where
// discovery looks for them, Claude Code files into project folders.
std::vector<CorpusFile> makeCorpus(const fs::path& home) {
    return vt::bench::makeSessionCorpus(kMinFiles, kMinBytes, [&](vt::SessionSource source, int index) {
        return source == vt::SessionSource::codex
                   ? home / ".codex" / "sessions" / "2025" / "10" / std::to_string(index % 28)
                   : home / ".claude" / "projects" / ("-home-dev-project" + std::to_string(index % 40));
    });
}

// ---- the baseline: the core reading every file, four in flight ----

std::atomic<uint64_t> sink{0};

double readAll(const std::vector<CorpusFile>& files) {
    return vt::bench::timedInFlight(files, kInFlight, [](const CorpusFile& file) {
        const vt::SessionIdentity identity = vt::SessionReader::identity(file.path, file.source);
        sink += static_cast<uint64_t>(identity.messageCount);
    });
}

// ---- the model ----

struct ModelRun {
    double seconds = 0;
    double listed = 0;  // rows listed (discovery done)
    double read = 0;    // every file read
    int stalls = 0;
    double longestStallMs = 0;
    double longestGapMs = 0;  // the raw timer gap, the machine's other load included
    double guiSeconds = 0;    // processor time the GUI thread took during the scan
    size_t rows = 0;
};

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool estimated(vt::AppModel& model) {
    if (model.scanning() || !model.lastScan()) return false;
    for (const vt::SessionRow& row : model.rows())
        if (row.identity && !row.estimate.known) return false;
    return true;
}

// A fresh model (empty caches) on a home holding the corpus.
ModelRun scanWithModel(vt::test::ModelHarness& harness) {
    vt::AppModel& model = harness.model();
    ModelRun run;
    QEventLoop loop;
    vt::bench::GapTicker ticker(kStallMs, [&] {
        if (estimated(model)) loop.quit();
    });
    const auto start = Steady::now();
    const auto since = [&] { return std::chrono::duration<double>(Steady::now() - start).count(); };
    QObject::connect(&model, &vt::AppModel::rowsChanged, &loop, [&] { run.listed = since(); });
    QObject::connect(&model, &vt::AppModel::lastScanChanged, &loop, [&] { run.read = since(); });
    const double guiBefore = threadSeconds();
    ticker.start();
    model.refresh();
    loop.exec();
    ticker.stop();
    run.guiSeconds = threadSeconds() - guiBefore;
    run.stalls = ticker.stallsOver();
    run.longestStallMs = ticker.longestStallMs();
    run.longestGapMs = ticker.longestGapMs();
    run.seconds = std::chrono::duration<double>(Steady::now() - start).count();
    run.rows = model.rows().size();
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const vt::test::TempDir corpusDir;
    const fs::path home = corpusDir / "home";
    const auto generated = Steady::now();
    const std::vector<CorpusFile> files = makeCorpus(home);
    uint64_t bytes = 0;
    for (const CorpusFile& file : files) bytes += file.bytes;
    std::printf("corpus: %zu files, %.1f MB, made in %.1f s\n", files.size(), bytes / 1e6,
                std::chrono::duration<double>(Steady::now() - generated).count());

    readAll(files);  // warm the page cache and the reader
    double readBest = 1e9;
    ModelRun best;
    best.seconds = 1e9;
    int stalls = 0;
    double longestStall = 0;
    double longestGap = 0;
    double guiLeast = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        readBest = std::min(readBest, readAll(files));
        vt::test::ModelHarness harness({.service = true, .signedIn = true});
        // The model looks in the harness's home: point its folders at the corpus.
        fs::remove_all(harness.home());
        fs::create_directory_symlink(home, harness.home());
        // As in the application, where the dashboard loads at start-up, the
        // service connection is open before the first estimate call.
        vt::test::ModelHarness::run(harness->loadAccount());
        const ModelRun run = scanWithModel(harness);
        stalls += run.stalls;
        longestStall = std::max(longestStall, run.longestStallMs);
        longestGap = std::max(longestGap, run.longestGapMs);
        guiLeast = std::min(guiLeast, run.guiSeconds);
        if (run.seconds < best.seconds) best = run;
        if (run.rows != files.size()) {
            std::fprintf(stderr, "the model listed %zu of %zu files\n", run.rows, files.size());
            return 1;
        }
    }

    const double mb = bytes / 1e6;
    std::printf("core read, 4 in flight:       %.3f s, %.0f files/s, %.0f MB/s\n", readBest, files.size() / readBest,
                mb / readBest);
    std::printf("model refresh to estimates:   %.3f s, %.0f files/s, %.0f MB/s\n", best.seconds,
                files.size() / best.seconds, mb / best.seconds);
    std::printf("  of which listed after %.3f s, read after %.3f s\n", best.listed, best.read);
    std::printf("GUI-thread processor time per scan: %.1f ms (least of %d, the 1 ms timer's own ticks included)\n",
                guiLeast * 1e3, kRuns);
    std::printf("GUI-thread stalls over %lld ms: %d in %d scans (longest stall %.1f ms; longest timer gap %.1f ms, "
                "with the time other work held the processor)\n",
                static_cast<long long>(kStallMs), stalls, kRuns, longestStall, longestGap);
    std::printf("checksum: %llu\n", static_cast<unsigned long long>(sink.load()));
    std::printf("ratio: %.3f\n", best.seconds / readBest);
    return 0;
}
