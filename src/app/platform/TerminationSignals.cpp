/*
 * Carries a signal out of handler context through one process-wide pipe: handle writes a byte, the
 * notifier sees the read end become readable, and drain empties the pipe and emits
 * terminationRequested.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vt {

namespace {
int pipeEnds[2] = {-1, -1};
}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void TerminationSignals::handle(int) {
    const char byte = 1;
    // The write end does not block, so a full pipe drops the byte; the bytes already waiting still
    // wake drain.
    [[maybe_unused]] const auto written = ::write(pipeEnds[1], &byte, 1);
}

void TerminationSignals::drain() {
    char buffer[64];
    // Reading until nothing is left turns several signals close together into one request.
    while (::read(pipeEnds[0], buffer, sizeof buffer) > 0) {
    }
    emit terminationRequested();
}

}  // namespace vt
