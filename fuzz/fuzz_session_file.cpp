// Reads a session file made of the fuzz input: the first byte picks the
// folder the file was found in (codex, claude_code, cursor or unknown), the
// rest is the file content. Also feeds every line's text to a content screen.
#include "sessions/ContentScreen.h"
#include "sessions/SessionIdentityError.h"
#include "sessions/SessionReader.h"
#include "sessions/SessionSource.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace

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
