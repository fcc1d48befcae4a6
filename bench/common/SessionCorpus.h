#pragma once

#include "sessions/SessionSource.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace vt::bench {

// One generated session file.
struct CorpusFile {
    std::filesystem::path path;
    SessionSource source;
    uint64_t bytes;
};

// Where the file with this index goes (a folder; created when missing).
using CorpusFolder = std::function<std::filesystem::path(SessionSource source, int index)>;

// A synthetic, reproducible corpus of Claude Code and Codex sessions (compact
// JSON lines: long texts, tool calls with large arguments, tool results,
// several models), two Codex files in five, sizes spread over two orders of
// magnitude. Writes at least `minFiles` files and `minBytes` bytes; the same
// arguments always give the same bytes, so benchmarks that share it read alike.
std::vector<CorpusFile> makeSessionCorpus(int minFiles, uint64_t minBytes, const CorpusFolder& folderFor);

// A corpus shaped like one heavy user's profile: 2,500 Claude Code and Codex
// files (two in five Codex, one in seven a sub-agent's), about 460 MB, sizes
// skewed as real ones are (median about 95 KB, a few of 5 to 40 MB), records
// modelled on what the tools write today. Reproducible.
std::vector<CorpusFile> makeProfileCorpus(const CorpusFolder& folderFor);

// Runs `work` over every file with `inFlight` threads taking the next file as
// each finishes; the wall time in seconds.
double timedInFlight(const std::vector<CorpusFile>& files, int inFlight,
                     const std::function<void(const CorpusFile&)>& work);

}  // namespace vt::bench
