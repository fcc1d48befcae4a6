// One dropped export file, named after the first input byte, read through the
// whole chat-export road (detection, every platform parser, the ZIP reader):
// from disk, or (first byte's high bit set) handed over as decoded text.
#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"
#include "chats/ChatReader.h"
#include "text/EcmaString.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kNames[] = {
    "conversations.json", "export.zip",       "chat.md",         "MyActivity.html",
    "MyActivity.json",    "links.json",       "notes.markdown",  "myactivity.htm",
    "conversation.json",  "prod-grok-backend.json",
};

// A folder of this process's own, made for one input and removed after it
// (libFuzzer may leave through _Exit, so nothing may linger between inputs).
std::filesystem::path makeTempDir() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vt-fuzz-chat-file-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* name = kNames[(data[0] & 0x7f) % (sizeof kNames / sizeof kNames[0])];
    if (data[0] & 0x80) {
        vt::ChatFile file;
        file.name = vt::EcmaString::fromUtf8(name);
        file.text = vt::EcmaString::fromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        (void)vt::ChatExportReader().read({file});
        return 0;
    }
    const std::filesystem::path dir = makeTempDir();
    const std::filesystem::path path = dir / name;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    (void)vt::ChatReader().read({path});
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
