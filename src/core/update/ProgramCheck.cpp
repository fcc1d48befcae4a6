/*
 * Starts a program with its output on a pipe and decides from its first words and exit status
 * whether it works. One deadline, set before the start, covers both reading the output and waiting
 * for the exit. readOutput has to see the pipe close before waitUntil is asked for the status; if
 * either gives up, the child's whole process group is killed and the child reaped, so no zombie
 * stays behind.
 */
#include "update/ProgramCheck.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <vector>

extern char** environ;

namespace vt {

namespace {

using SteadyClock = std::chrono::steady_clock;

// More output than any version line; a program that talks on is wrong anyway.
constexpr std::size_t kMaxOutput = 4096;

// Owns one descriptor and closes it once. It cannot be copied, since two owners would close the
// same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

int remainingMs(SteadyClock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    // Never negative, because poll would take a negative timeout as waiting without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads the child's output until it closes it, the deadline passes or there
// is too much of it; false unless it closed in time.
bool readOutput(int fd, SteadyClock::time_point deadline, std::string& output)
{
    std::array<char, 512> buffer{};
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        int ready = ::poll(&watched, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means the deadline passed with nothing to read.
        if (ready <= 0)
            return false;
        // poll also wakes when the other end is closed, and read then returns 0, the one outcome
        // that counts as success.
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        output.append(buffer.data(), static_cast<std::size_t>(got));
        if (output.size() > kMaxOutput)
            return false;
    }
}

// The wait status once the child has ended and been reaped by the deadline.
std::optional<int> waitUntil(pid_t child, SteadyClock::time_point deadline)
{
    for (;;) {
        int status = 0;
        // Asks without blocking, since a child can close its output and keep running; the loop
        // asks again about every 10 ms until the deadline.
        pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return status;
        if ((done < 0 && errno != EINTR) || remainingMs(deadline) == 0)
            return std::nullopt;
        ::usleep(10000);
    }
}

// The negative id addresses a process group. It equals the child's own id because spawn makes the
// child leader of a new group. The blocking wait is short, as SIGKILL cannot be ignored.
void killAndReap(pid_t child)
{
    ::kill(-child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

pid_t spawn(const std::filesystem::path& program, int outputFd)
{
    std::string path = program.string();
    std::string flag = "--version";
    std::vector<char*> argv{path.data(), flag.data(), nullptr};

    // The actions run in the child in this order: the pipe must be copied to descriptor 1 before
    // everything from 3 up is closed, the pipe's original descriptors included.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that whatever it starts can be ended with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    int error = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : -1;
}

}  // namespace

bool ProgramCheck::answers(const std::filesystem::path& program, const std::string& expectedLine,
                           std::chrono::milliseconds limit)
{
    int ends[2];
    // Close-on-exec keeps the pipe out of other programs the application may start at the same
    // moment; a copy of the write end held there would keep the output from ending.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    Fd readEnd(ends[0]);
    Fd writeEnd(ends[1]);
    const auto deadline = SteadyClock::now() + limit;
    pid_t child = spawn(program, writeEnd.get());
    // The parent's copy has to go before reading starts, or the pipe would never report its end.
    writeEnd.reset();
    if (child < 0)
        return false;

    std::string output;
    bool closed = readOutput(readEnd.get(), deadline, output);
    std::optional<int> status = closed ? waitUntil(child, deadline) : std::nullopt;
    if (!status) {
        killAndReap(child);
        return false;
    }
    bool exitedCleanly = WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    // Any extra text fails the check, even a second line feed.
    return exitedCleanly && (output == expectedLine || output == expectedLine + "\n");
}

}  // namespace vt
