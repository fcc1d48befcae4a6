/*
 * Starts child processes from a list of arguments, without a shell, and reaps them with waitpid. A
 * failed start throws, and a pid that spawn returns has to be waited for by its holder, through
 * end() or waitForExit().
 */
#include "ProcessHelpers.h"

#include <csignal>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace vt::test {

namespace {

pid_t spawn(const std::vector<std::string>& arguments)
{
    // posix_spawnp wants writable char pointers, so argv points into this copy, which must not
    // grow once the pointers are taken.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + arguments.front());
    return pid;
}

}  // namespace

StandInProcess::StandInProcess() : pid_(spawn({"sleep", "60"})) {}

StandInProcess::~StandInProcess()
{
    end();
}

void StandInProcess::end()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Zero makes a second call, such as the destructor's after an explicit end(), return early
    // instead of signalling a pid that may belong to another process by then.
    pid_ = 0;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int waitForExit(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runCommand(const std::vector<std::string>& arguments)
{
    return waitForExit(spawn(arguments));
}

}  // namespace vt::test
