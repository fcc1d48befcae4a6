#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vt {

// The small shell script that outlives the application: it waits for the
// process to end, swaps the bundles by rename (rolling back when the new one
// cannot be moved in), starts whichever version is then in place, detached,
// and removes the work folder. Its text is fixed; the process id and every
// path arrive as arguments, so no path text is ever read by the shell.
class RelaunchScript {
public:
    static const std::string& text();

    // Arguments after the script's own path: process id, installed bundle,
    // staged new bundle, work folder.
    static std::vector<std::string> arguments(pid_t processId, const std::filesystem::path& target,
                                              const std::filesystem::path& staged,
                                              const std::filesystem::path& work);

    // Writes the script to `path` atomically (temporary file, then rename).
    // Throws std::filesystem::filesystem_error.
    static void write(const std::filesystem::path& path);

    // Starts "/bin/bash" with the script and the arguments in a session of its
    // own, so that it survives the application; does not wait for it. Throws
    // std::system_error when the shell cannot be started.
    static pid_t start(const std::filesystem::path& script, const std::vector<std::string>& arguments);
};

}  // namespace vt
