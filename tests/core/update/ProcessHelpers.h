#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vt::test {

// A child process that stands in for the running application.
class StandInProcess {
public:
    StandInProcess();
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Ends the process and reaps it, so that "kill -0" no longer finds it.
    void end();

private:
    pid_t pid_ = 0;
};

// Polls `condition` until it holds or `limit` passes.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(15));

// Waits for a child to exit and gives its exit status (-1 when it did not exit normally).
int waitForExit(pid_t pid);

// Runs a command to its end and gives its exit status.
int runCommand(const std::vector<std::string>& arguments);

}  // namespace vt::test
