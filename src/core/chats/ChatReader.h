#pragma once

#include "chats/ChatParserSet.h"
#include "chats/ChatRead.h"
#include "chats/ExportGuide.h"

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace vt {

// The one entry to chat-export reading: the export guides, and reading the files
// and folders the user dropped or chose into a ChatRead. Keeps no state between
// reads; callable from any thread, and read() blocks, so call it off the GUI thread.
class ChatReader {
public:
    static constexpr size_t kMaxEntries = 2000;
    static constexpr int kMaxDepth = 4;
    static constexpr const char* kCutOffNote =
        "This folder is large, so some files may not have been read. If chats are missing, upload the ZIP or choose "
        "the chat files directly.";

    struct Walk {
        std::vector<std::filesystem::path> files;  // in visiting order
        bool incomplete = false;
    };

    explicit ChatReader(const ChatParserSet& parsers = ChatParserSet::standard()) : parsers_(parsers) {}

    std::vector<ExportGuide> guides() const;

    // The folder walk: up to 2,000 visited entries, folders opened down to depth
    // 3 (a dropped folder is depth 0), entries sorted by path, "._" files skipped,
    // file names kept when they look like export files. Symbolic links to folders
    // are not followed inside the walk (a dropped location that is one is), and
    // only regular files are kept. Throws ChatReadStopped once `stop` is requested.
    static Walk files(const std::vector<std::filesystem::path>& locations, std::stop_token stop = {});

    // Whether the last path component looks like an export file: .zip, .json,
    // .md, .markdown, or MyActivity.html / .htm (any case).
    static bool isUseful(const std::string& lastComponent);

    // Throws ChatReadStopped, whatever it was reading, soon after `stop` is
    // requested: within one piece of input or one conversation (a platform
    // reader's pass over a tree already parsed, which the budget bounds, runs
    // to its end first). A stopped read has no result. Nothing else is thrown.
    ChatRead read(const std::vector<std::filesystem::path>& locations, std::stop_token stop = {}) const;

private:
    const ChatParserSet& parsers_;
};

}  // namespace vt
