/*
 * Hands the replacement of an application bundle to a bash script that outlives the application.
 * write puts the script on disk, arguments builds its parameter list, and start launches it in a
 * session of its own. The script waits for the given process to end before it touches anything, so
 * the caller has to quit after start for the update to go on.
 */
#include "update/RelaunchScript.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace vt {

namespace {

[[noreturn]] void fileError(const char* what, const std::filesystem::path& path, int error)
{
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void writeAll(int fd, const std::string& text, const std::filesystem::path& path)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than offered, so the loop goes on from where it stopped.
        ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            fileError("cannot write the relaunch script", path, errno ? errno : EIO);
        done += static_cast<size_t>(wrote);
    }
}

}  // namespace

// `kill -0` sends no signal and only asks whether the process still exists. `mv -T` takes the
// target as the exact new name, where plain mv would move into a directory already there. If the
// first move fails, nothing has changed and the old version starts again. If the new program fails
// its check, it goes to "failed", the old one returns, and the version is written to the report
// file if one was given. Each `exit 1` comes before the final `rm`, which is what keeps the work
// folder.
const std::string& RelaunchScript::text()
{
    // The old bundle is moved aside into the work folder rather than deleted,
    // so a failed move of the new one, or a new program that does not start
    // here, can put it back; if even that fails the work folder, which then
    // holds the only copy, is kept.
    static const std::string script =
        "#!/bin/bash\n"
        "# Replaces the application once it has quit, then starts it again.\n"
        "# Arguments: process id, installed bundle, new bundle, work folder,\n"
        "# version, seconds the new program has to answer, report file.\n"
        "pid=$1\n"
        "target=$2\n"
        "staged=$3\n"
        "work=$4\n"
        "version=$5\n"
        "limit=$6\n"
        "report=$7\n"
        "answers() {\n"
        "    local said\n"
        "    said=$(timeout -s KILL \"$limit\" \"$1/bin/vellumtide\" --version </dev/null 2>/dev/null) &&\n"
        "        [ \"$said\" = \"Vellumtide $version\" ]\n"
        "}\n"
        "while kill -0 \"$pid\" 2>/dev/null; do sleep 0.2; done\n"
        "if mv -T -- \"$target\" \"$work/previous\"; then\n"
        "    if ! mv -T -- \"$staged\" \"$target\"; then\n"
        "        mv -T -- \"$work/previous\" \"$target\" || exit 1\n"
        "    elif ! answers \"$target\"; then\n"
        "        mv -T -- \"$target\" \"$work/failed\" || exit 1\n"
        "        mv -T -- \"$work/previous\" \"$target\" || exit 1\n"
        "        if [ -n \"$report\" ] && mkdir -p -m 700 -- \"$(dirname -- \"$report\")\" 2>/dev/null; then\n"
        "            printf '%s\\n' \"$version\" 2>/dev/null >\"$report\"\n"
        "        fi\n"
        "    fi\n"
        "fi\n"
        "setsid -f \"$target/bin/vellumtide\" </dev/null >/dev/null 2>&1\n"
        "rm -rf -- \"$work\"\n";
    return script;
}

std::vector<std::string> RelaunchScript::arguments(pid_t processId, const std::filesystem::path& target,
                                                   const std::filesystem::path& staged,
                                                   const std::filesystem::path& work, const Check& check)
{
    // timeout(1) takes fractions of a second, always with a "." (no locale).
    const auto ms = check.limit.count() > 0 ? check.limit.count() : 1;
    // The padding keeps the value right: 50 ms becomes "0.050", where an unpadded "0.50" would be
    // half a second. A limit of zero or less was raised to 1 ms, because timeout takes 0 as no
    // limit at all.
    std::string fraction = std::to_string(ms % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    const std::string seconds = std::to_string(ms / 1000) + "." + fraction;
    // The order must match $1 to $7 in the script. An empty report path still takes its place, and
    // the script then skips the report.
    return {std::to_string(processId), target.string(), staged.string(), work.string(),
            check.version,             seconds,         check.report.string()};
}

void RelaunchScript::write(const std::filesystem::path& path)
{
    // Written under another name and renamed at the end, so `path` never holds half a script.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    // No execute permission is needed, as start passes the file to bash to read. A leftover
    // temporary file is emptied and used again.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        fileError("cannot create the relaunch script", temporary, errno);
    try {
        writeAll(fd, text(), temporary);
        // The bytes are forced to disk before the rename, so that a crash cannot leave the final
        // name on an empty file.
        if (::fsync(fd) != 0)
            fileError("cannot write the relaunch script", temporary, errno);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Outside the try block, so that a failing close is not followed by a second one in the
    // handler.
    if (::close(fd) != 0)
        fileError("cannot write the relaunch script", temporary, errno);
    std::filesystem::rename(temporary, path);
}

pid_t RelaunchScript::start(const std::filesystem::path& script, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {"bash", script.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into `words`, which must not change until posix_spawn has returned.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own detaches the script from the application's terminal and process group,
    // so signals sent to those do not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // Only standard input, output and error go along: the application's own
    // sockets and files must not live on in the script or the new version.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = 0;
    int error = posix_spawn(&child, "/bin/bash", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "cannot start /bin/bash");
    return child;
}

}  // namespace vt
