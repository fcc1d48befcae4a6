// Start-up time of the application against the bare Qt start.
//
// The parent writes 3,000 Claude Code and Codex session files into a
// temporary home, then starts itself as a child process, alternately in
// "bare" mode (QApplication, an empty QWidget shown) and "app" mode (the
// application's own start-up, demo mode, offscreen), several times each. A
// child writes one line when its window has painted for the first time; the
// parent times from the spawn to that line. The app child keeps running until
// its session scan has finished, so that the peak memory (from wait4) covers
// the scan. Prints medians, whether the window came before the scan ended,
// peak RSS and, last, "ratio: <app median / bare median>".

#include "model/AppModel.h"
#include "shell/AppStartup.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSessionFiles = 3000;
constexpr int kRuns = 5;

// ---- children ----

void report(const char* line) {
    // Standard output is a pipe here and therefore block-buffered. Without the flush the parent
    // would see the line only when the child exits, and would time the whole run instead of the
    // first paint.
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int bareChild(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1100, 720);
    // The filter sees the paint event before the window does. The zero timer therefore puts off
    // the report until control is back in the event loop, with the paint done, and the flag keeps
    // a second paint from reporting again.
    struct Watcher : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && !done) {
                done = true;
                QTimer::singleShot(0, [] {
                    report("painted");
                    QCoreApplication::quit();
                });
            }
            // Returning false passes the event on; otherwise the window would never handle its own
            // paint.
            return false;
        }
        bool done = false;
    } watcher;
    window.installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}

int appChild(int argc, char** argv) {
    vt::AppStartup::Hooks hooks;
    hooks.singleInstance = false;
    hooks.firstPaint = [](QWidget& window, vt::AppModel& model) {
        report("painted");
        // "Not scanning" alone could also describe a model whose scan has not begun, so lastScan
        // is tested too. The parent searches the output for this exact text, so the two must
        // change together.
        if (!model.scanning() && model.lastScan()) report("scan finished before paint");
        // Stay until the scan is over, so that the peak memory covers it.
        auto finishWhenScanned = [&model] {
            if (!model.scanning() && model.lastScan()) QCoreApplication::quit();
        };
        // The condition reads two properties and either may be the last to change, so both signals
        // are watched. The window as context drops the connections when it is destroyed.
        QObject::connect(&model, &vt::AppModel::scanningChanged, &window, finishWhenScanned);
        QObject::connect(&model, &vt::AppModel::lastScanChanged, &window, finishWhenScanned);
        // An upper limit of two minutes: the parent reads until this process ends, so a scan that
        // never finished would block the benchmark.
        QTimer::singleShot(120'000, &window, [] { QCoreApplication::quit(); });
        // Covers a scan that was over before the connections were made, when no further signal may
        // come.
        finishWhenScanned();
    };
    return vt::AppStartup::run(argc, argv, hooks);
}

// ---- corpus ----

std::string words(std::mt19937& rng, int count) {
    static const char* const vocabulary[] = {"the", "parser", "returns", "value", "session", "file", "fix", "test",
                                             "build", "cache", "thread", "buffer", "token", "model", "query", "index"};
    // Both bounds are inclusive, so 0 to 15 covers exactly the 16 words of the vocabulary.
    std::uniform_int_distribution<int> pick(0, 15);
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += vocabulary[pick(rng)];
    }
    return text;
}

void writeCorpus(const fs::path& home) {
    // The fixed seed gives the same number sequence on every run, so the corpus does not vary from
    // one run to the next with the same build.
    std::mt19937 rng(7);
    for (int i = 0; i < kSessionFiles; ++i) {
        // Every third file, starting with the first, is a Codex one: 1,000 of the 3,000, against
        // 2,000 for Claude Code. The latter spread over 40 project folders, 50 in each.
        const bool claude = i % 3 != 0;
        fs::path file;
        std::ofstream out;
        if (claude) {
            file = home / ".claude/projects" / ("-home-ann-code-project" + std::to_string(i % 40)) /
                   ("session-" + std::to_string(i) + ".jsonl");
            fs::create_directories(file.parent_path());
            out.open(file);
            for (int turn = 0; turn < 6; ++turn) {
                // The day is written after a literal 0, so turn % 9 + 1 keeps it to one digit: the
                // six turns fall on days 01 to 06.
                out << R"({"type":"user","sessionId":"s)" << i << R"(","timestamp":"2026-03-0)" << (turn % 9 + 1)
                    << R"(T10:00:00Z","message":{"role":"user","content":")" << words(rng, 60) << "\"}}\n";
                out << R"({"type":"assistant","sessionId":"s)" << i
                    << R"(","timestamp":"2026-03-01T10:00:05Z","message":{"role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":")"
                    << words(rng, 200) << "\"}]}}\n";
            }
        } else {
            file = home / ".codex/sessions/2026/03/01" / ("rollout-" + std::to_string(i) + ".jsonl");
            fs::create_directories(file.parent_path());
            out.open(file);
            // A Codex file opens with this one metadata line, so it has 13 lines where a Claude
            // Code file has 12.
            out << R"({"timestamp":"2026-03-01T10:00:00Z","type":"session_meta","payload":{"id":"c)" << i
                << R"(","cwd":"/home/ann/code"}})" << "\n";
            for (int turn = 0; turn < 6; ++turn) {
                out << R"({"timestamp":"2026-03-01T10:00:01Z","type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":")"
                    << words(rng, 60) << "\"}]}}\n";
                out << R"({"timestamp":"2026-03-01T10:00:02Z","type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":")"
                    << words(rng, 200) << "\"}]}}\n";
            }
        }
    }
}

// ---- parent ----

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    // Stays false on the early returns of runChild, so a child that could not be started counts as
    // failed.
    bool ok = false;
    std::string lines;
};

// Starts this executable again with the mode as its only argument and collects its output, time
// and peak memory. The environment passed in replaces the parent's rather than adding to it.
Run runChild(const char* self, const char* mode, const std::vector<std::string>& environment) {
    Run run;
    int out[2];
    if (::pipe(out) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its lines into the pipe through standard output and has no use for the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> env;
    // These pointers borrow the strings in environment, which must stay alive and unchanged until
    // the spawn. The list ends with a null pointer, as the call requires.
    for (const auto& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    char* args[] = {const_cast<char*>(self), const_cast<char*>(mode), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, args, env.data());
    // After the spawn the parent gives up its own write end. If it kept it, the read loop below
    // would never see the end of the stream, even with the child gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    std::string buffer;
    char chunk[256];
    bool painted = false;
    ssize_t n = 0;
    while ((n = ::read(out[0], chunk, sizeof chunk)) > 0) {
        buffer.append(chunk, static_cast<size_t>(n));
        // The search covers everything received so far, because a read may split the line, for
        // example into "pain" and "ted\n". Reading goes on after the match, until the child closes
        // its output.
        if (!painted && buffer.find("painted\n") != std::string::npos) {
            painted = true;
            run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    ::close(out[0]);
    int status = 0;
    // wait4 reports the usage of the child it reaps, so each run gets its own peak. On Linux
    // ru_maxrss is in kilobytes.
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.peakKiB = usage.ru_maxrss;
    run.ok = painted && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.lines = buffer;
    return run;
}

// Takes a copy, so the caller's order is left alone. There must be at least one value; with kRuns
// at 5 the result is the one at index 2, and an even count would give the upper of the middle two.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The children are this same program, so the mode is checked before anything is written to
    // disk.
    if (argc > 1 && std::strcmp(argv[1], "bare") == 0) return bareChild(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "app") == 0) return appChild(argc, argv);

    // The process id in the name keeps benchmarks that run at the same time out of each other's
    // folders.
    const fs::path root = fs::temp_directory_path() / ("vt-bench-startup-" + std::to_string(::getpid()));
    const fs::path home = root / "home";
    fs::create_directories(home);
    writeCorpus(home);
    for (const char* folder : {"config", "data", "runtime"}) fs::create_directories(root / folder);

    // The children's whole environment: home and XDG folders lie under the temporary root, so the
    // user's own settings and sessions do not enter the figures. Only PATH is taken over from the
    // parent.
    std::vector<std::string> environment = {
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (root / "config").string(),
        "XDG_DATA_HOME=" + (root / "data").string(),
        "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
        "QT_QPA_PLATFORM=offscreen",
        "QT_LOGGING_RULES=qt.qpa.*=false",
        "VT_DEMO=1",
        "VT_APPEARANCE=light",
        "VT_REDUCE_MOTION=1",
    };
    if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);

    char self[4096];
    // readlink does not terminate its result, so one byte is held back for the zero written below.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';

    std::vector<double> bare;
    std::vector<double> app;
    long appPeak = 0;
    long barePeak = 0;
    bool beforeScanEnd = true;
    // The two modes take turns, so that a slow change in the machine's load falls on both.
    for (int i = 0; i < kRuns; ++i) {
        const Run b = runChild(self, "bare", environment);
        const Run a = runChild(self, "app", environment);
        if (!b.ok || !a.ok) {
            std::fprintf(stderr, "a child failed (bare ok=%d, app ok=%d)\n%s", b.ok, a.ok, a.lines.c_str());
            fs::remove_all(root);
            return 1;
        }
        bare.push_back(b.seconds);
        app.push_back(a.seconds);
        // For memory the highest value of all the runs is kept, while the times are reduced to a
        // median.
        barePeak = std::max(barePeak, b.peakKiB);
        appPeak = std::max(appPeak, a.peakKiB);
        if (a.lines.find("scan finished before paint") != std::string::npos) beforeScanEnd = false;
    }
    fs::remove_all(root);

    const double bareMedian = median(bare);
    const double appMedian = median(app);
    std::printf("session files: %d\n", kSessionFiles);
    std::printf("bare Qt start (empty QWidget painted): %.1f ms (median of %d)\n", bareMedian * 1000, kRuns);
    std::printf("application start (main window painted): %.1f ms (median of %d)\n", appMedian * 1000, kRuns);
    std::printf("first window before the scan finished: %s\n", beforeScanEnd ? "yes" : "no");
    std::printf("peak RSS: application %.1f MB (through the whole scan), bare %.1f MB\n", appPeak / 1024.0,
                barePeak / 1024.0);
    std::printf("ratio: %.3f\n", appMedian / bareMedian);
    return 0;
}
