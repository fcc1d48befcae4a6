#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace vt {

// Runs a freshly unpacked program once with "--version" to learn whether it
// starts on this computer at all (a build for another machine, a broken
// link or a missing library fail here, before anything is replaced).
class ProgramCheck {
public:
    // True when `program --version` exits with status 0 within `limit` after
    // printing exactly `expectedLine` (one line; the line feed may be left
    // off). Standard input is empty and error output is dropped; a program
    // still running at the limit is killed with everything it started.
    static bool answers(const std::filesystem::path& program, const std::string& expectedLine,
                        std::chrono::milliseconds limit);
};

}  // namespace vt
