#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vt {

// The small shell script that outlives the application: it waits for the
// process to end, swaps the bundles by rename, keeps the previous bundle until
// the new program has answered "--version" with the expected line within the
// limit (otherwise it puts the previous one back and leaves the version in
// the report file), starts whichever version is then in place, detached, and
// removes the work folder. Its text is fixed; the process id, the version and
// every path arrive as arguments, so no such text is ever read by the shell.
class RelaunchScript {
public:
    static const std::string& text();

    // What the script needs besides the process id and the paths.
    struct Check {
        std::string version;                     // the new program must print "Vellumtide <version>"
        std::chrono::milliseconds limit{10000};  // ... within this time
        std::filesystem::path report;            // written when the new version was taken back
    };

    // Arguments after the script's own path: process id, installed bundle,
    // staged new bundle, work folder, version, limit in seconds, report file.
    static std::vector<std::string> arguments(pid_t processId, const std::filesystem::path& target,
                                              const std::filesystem::path& staged,
                                              const std::filesystem::path& work, const Check& check);

    // Writes the script to `path` atomically (temporary file, then rename).
    // Throws std::filesystem::filesystem_error.
    static void write(const std::filesystem::path& path);

    // Starts "/bin/bash" with the script and the arguments in a session of its
    // own, so that it survives the application; does not wait for it. Throws
    // std::system_error when the shell cannot be started.
    static pid_t start(const std::filesystem::path& script, const std::vector<std::string>& arguments);
};

}  // namespace vt
