#pragma once

#include <filesystem>
#include <string>

namespace vt {

// One dropped file as the reading logic sees it: its last path component and
// either its text (decoded from UTF-8, U+FFFD for invalid bytes) or its bytes:
// a ZIP's, or any other file's UTF-8 left undecoded (read as the text they
// decode to, but a large JSON export is then never held as UTF-16 text). A
// file on disk is named by path instead and read from there on demand, a
// piece at a time, so that a large file never sits in memory whole; it is
// opened once for the read, and its size taken then.
struct ChatFile {
    std::u16string name;
    std::u16string text;
    std::string bytes;
    std::filesystem::path path;
    // Its bytes go over as text although its name ends in ".zip" (".zip"
    // alone is a hidden name without an extension): text never opens as an
    // archive, so such a file fails as no readable ZIP without being read.
    bool asText = false;
};

}  // namespace vt
