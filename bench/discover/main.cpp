// Times Discovery::discover over a synthetic home folder laid out like the
// three agents' session folders, against `find <roots> -type f -name '*.jsonl'`
// over the same roots. Prints both times and, last, "ratio: <discover/find>".

#include "sessions/Discovery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Builds a throwaway home folder of empty session files, then measures how long Discovery takes to
// list it and how long a spawned find takes over the folders Discovery names. The three make
// functions must run first, since both measurements walk the tree they leave on disk; they create
// files through one helper that keeps a shared count. Each side gets an untimed pass and then the
// same number of timed ones, of which the fastest counts. The tree is removed before the ratio is
// printed, and a ratio below 1 means Discovery was faster.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int runs = 7;

// Counts .txt, .json and .md files too, so it exceeds the number of transcripts: 24,688 for the
// tree as laid out here.
int filesMade = 0;

// The parent folder must exist already, which is why callers pass folders through made(). Files
// stay empty, so the tree tests walking and names, not reading.
void touch(const fs::path& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // Closed at once, as the thousands of files made here could otherwise use up the process's
    // descriptors.
    close(fd);
    ++filesMade;
}

fs::path made(const fs::path& folder)
{
    fs::create_directories(folder);
    return folder;
}

// Computed from the two numbers alone, so every run gives the same names: id(1, 0) starts with
// 00001f00 (7919 + 17 = 7936) and ends in 000000000003.
std::string id(int a, int b)
{
    char text[64];
    std::snprintf(text, sizeof text, "%08x-4e1d-4c2b-9a7e-%012x", a * 7919 + 17, b * 104729 + 3);
    return text;
}

// 336 day folders of 30 rollouts give 10,080 files; the 48 index.json files and 200 archived
// sessions come on top. Ids repeat from month to month, but the paths differ.
void makeCodex(const fs::path& home)
{
    fs::path sessions = home / ".codex/sessions";
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= 28; ++day) {
            char dayPath[32];
            std::snprintf(dayPath, sizeof dayPath, "2025/%02d/%02d", month, day);
            fs::path folder = made(sessions / dayPath);
            for (int n = 0; n < 30; ++n)
                touch(folder / ("rollout-2025-" + std::to_string(month) + "-" + std::to_string(day) + "-" + id(day, n) + ".jsonl"));
            if (day % 7 == 0) touch(folder / "index.json");
        }
    }
    fs::path archive = made(sessions / ".archive");
    for (int n = 0; n < 200; ++n) touch(archive / (id(1, n) + ".jsonl"));
}

// Every fourth session gets a folder named after it, so a project holds 80 sessions, 60 agent
// files, 40 text results and one memory.md: 181 files.
void makeClaude(const fs::path& home)
{
    fs::path projects = home / ".claude/projects";
    for (int p = 0; p < 60; ++p) {
        fs::path project = made(projects / ("-home-user-src-project-" + std::to_string(p)));
        for (int n = 0; n < 80; ++n) {
            std::string session = id(p, n);
            touch(project / (session + ".jsonl"));
            if (n % 4 == 0) {
                fs::path agents = made(project / session / "subagents");
                for (int a = 0; a < 3; ++a) touch(agents / ("agent-" + id(n, a) + ".jsonl"));
                fs::path results = made(project / session / "tool-results");
                touch(results / "result-1.txt");
                touch(results / "result-2.txt");
            }
        }
        touch(project / "memory.md");
    }
}

void makeCursor(const fs::path& home)
{
    fs::path cursor = home / ".cursor";
    for (int p = 0; p < 40; ++p) {
        fs::path project = made(cursor / "projects" / ("home-user-src-app-" + std::to_string(p)));
        fs::path transcripts = made(project / "agent-transcripts");
        for (int n = 0; n < 50; ++n) touch(transcripts / (id(p, n) + ".jsonl"));
        fs::path agents = made(transcripts / "subagents");
        for (int n = 0; n < 10; ++n) touch(agents / (id(n, p) + ".jsonl"));
        fs::path terminals = made(project / "terminals");
        for (int n = 0; n < 10; ++n) touch(terminals / (std::to_string(n) + ".txt"));
        fs::path logs = made(project / "logs");
        // These logs end in .jsonl like the transcripts, so the ending alone does not tell the two
        // apart.
        for (int n = 0; n < 5; ++n) touch(logs / (std::to_string(n) + ".jsonl"));
    }
    fs::path subagents = made(cursor / "subagents");
    for (int n = 0; n < 500; ++n) touch(subagents / (id(n, n) + ".jsonl"));
}

double millis(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Leaves in `found` the count from the last run. The set of sources is built before the clock
// starts.
double bestDiscover(const vt::Discovery& discovery, size_t& found)
{
    const std::set<vt::SessionSource> all(vt::allSessionSources.begin(), vt::allSessionSources.end());
    found = discovery.discover(all).size();  // warm-up
    Clock::duration best = Clock::duration::max();
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        found = discovery.discover(all).size();
        best = std::min(best, Clock::now() - start);
    }
    return millis(best);
}

void runFind(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // The pointers borrow from `arguments`, which must outlive the spawn; the list has to end in a
    // null pointer.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int error = posix_spawnp(&child, "find", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number instead of setting errno.
    if (error != 0) {
        std::fprintf(stderr, "cannot start find\n");
        std::exit(1);
    }
    int status = 0;
    // Waiting puts find's whole run inside the caller's timing and reaps the child.
    waitpid(child, &status, 0);
}

double bestFind(const vt::Discovery& discovery)
{
    std::vector<std::string> arguments{"find"};
    for (vt::SessionSource source : vt::allSessionSources) {
        for (const fs::path& folder : discovery.folders(source)) arguments.push_back(folder.string());
    }
    // find expects its starting folders before the tests, so these come last.
    for (const char* argument : {"-type", "f", "-name", "*.jsonl"}) arguments.emplace_back(argument);
    runFind(arguments);  // warm-up
    Clock::duration best = Clock::duration::max();
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        runFind(arguments);
        best = std::min(best, Clock::now() - start);
    }
    return millis(best);
}

}  // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "vt-bench-discover-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path home = pattern;
    makeCodex(home);
    makeClaude(home);
    makeCursor(home);

    const vt::Discovery discovery(home, {});
    size_t found = 0;
    double discoverTime = bestDiscover(discovery, found);
    double findTime = bestFind(discovery);

    std::printf("files in tree: %d\n", filesMade);
    std::printf("sessions discovered: %zu\n", found);
    std::printf("discover: %.3f ms (best of %d)\n", discoverTime, runs);
    std::printf("find: %.3f ms (best of %d)\n", findTime, runs);
    std::error_code ignored;
    // With an error code, a failed removal does not throw and the ratio is still printed.
    fs::remove_all(home, ignored);
    std::printf("ratio: %.3f\n", discoverTime / findTime);
    return 0;
}
