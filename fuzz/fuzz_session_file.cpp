// Reads a session file made of the fuzz input: the first byte picks the
// folder the file was found in (codex, claude_code, cursor or unknown), the
// rest is the file content. Also feeds every line's text to a content screen.
// Files above 32 KB are read ahead on a companion thread in 64 KB pieces, so
// inputs may be up to kMaxLength long (unless -max_len says otherwise), and
// the seed corpus holds files that span several pieces.
#include "sessions/ContentScreen.h"
#include "sessions/SessionIdentityError.h"
#include "sessions/SessionReader.h"
#include "sessions/SessionSource.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The per-process folder of the session file, removed at exit.
struct TempSession {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vt-fuzz-session-" + std::to_string(::getpid()));
    std::filesystem::path file = dir / "session.jsonl";

    TempSession() { std::filesystem::create_directories(dir); }
    ~TempSession() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Inputs up to this long: the small-file path, the first piece read at once
// and a few pieces read ahead after it.
constexpr const char* kMaxLength = "-max_len=262144";

}  // namespace

// Runs before libFuzzer reads its flags: gives it this target's input cap
// unless the command line names one.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
    }
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + 1, const_cast<char*>(kMaxLength));
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TempSession temp;
    if (size == 0) return 0;
    std::optional<vt::SessionSource> discovered;
    if (data[0] % 4 < 3) discovered = vt::allSessionSources[data[0] % 4];
    const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        std::ofstream out(temp.file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    try {
        vt::SessionIdentity identity = vt::SessionReader::identity(temp.file, discovered);
        if (identity.contentSha256.size() != 64) __builtin_trap();
        if (identity.byteSize != static_cast<int64_t>(content.size())) __builtin_trap();
        (void)identity.estimateRequest("key", false);
    } catch (const vt::SessionIdentityError&) {
        if (!content.empty()) __builtin_trap();
    }
    vt::ContentScreen screen;
    screen.add(content);
    (void)screen.flags();
    return 0;
}
