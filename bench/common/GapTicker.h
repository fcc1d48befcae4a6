#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace vt::bench {

// A 1 ms timer on the GUI thread that measures how long the thread went
// without running it: gaps longer than `stallMs` are counted. `onTick` runs
// on every tick after the gap is taken.
//
// A gap also holds the time the thread was ready to run but the machine gave
// its processors to other work (another build, another benchmark). The
// kernel counts that time per thread (schedstat: time waited on a run
// queue), so each gap is also measured without it: what remains is the
// thread's own stall, its work and its waits together, which is what the
// program itself made the event loop wait.
class GapTicker {
public:
    explicit GapTicker(qint64 stallMs, std::function<void()> onTick = {}) : stallMs_(stallMs) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this, onTick = std::move(onTick)] {
            const qint64 gapNs = sinceTick_.nsecsElapsed();
            sinceTick_.restart();
            const qint64 waitedNs = queuedNs();
            const qint64 ownNs = std::max<qint64>(0, gapNs - (waitedNs - lastQueuedNs_));
            lastQueuedNs_ = waitedNs;
            longestNs_ = std::max(longestNs_, gapNs);
            longestOwnNs_ = std::max(longestOwnNs_, ownNs);
            if (gapNs > stallMs_ * 1'000'000) ++over_;
            if (ownNs > stallMs_ * 1'000'000) ++ownOver_;
            if (onTick) onTick();
        });
    }
    ~GapTicker() {
        if (schedstat_ >= 0) ::close(schedstat_);
    }
    GapTicker(const GapTicker&) = delete;
    GapTicker& operator=(const GapTicker&) = delete;

    // On the thread to be measured.
    void start() {
        if (schedstat_ < 0) schedstat_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        lastQueuedNs_ = queuedNs();
        sinceTick_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    // Wall-clock gaps, the machine's other load included.
    int gapsOver() const { return over_; }
    qint64 longestMs() const { return longestNs_ / 1'000'000; }
    double longestGapMs() const { return longestNs_ / 1e6; }
    // The same gaps less the time the thread waited for a processor (equal to
    // the wall-clock ones where the kernel does not keep the count).
    int stallsOver() const { return ownOver_; }
    double longestStallMs() const { return longestOwnNs_ / 1e6; }
    bool separatesLoad() const { return schedstat_ >= 0; }

private:
    // Nanoseconds this thread has waited on a run queue so far (the second
    // figure of its schedstat), or 0 when the kernel does not say.
    qint64 queuedNs() const {
        if (schedstat_ < 0) return 0;
        char text[96];
        const ssize_t got = ::pread(schedstat_, text, sizeof text - 1, 0);
        if (got <= 0) return 0;
        text[got] = '\0';
        unsigned long long running = 0, waiting = 0;
        if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2) return 0;
        return static_cast<qint64>(waiting);
    }

    qint64 stallMs_;
    QTimer timer_;
    QElapsedTimer sinceTick_;
    int schedstat_ = -1;
    qint64 lastQueuedNs_ = 0;
    int over_ = 0;
    int ownOver_ = 0;
    qint64 longestNs_ = 0;
    qint64 longestOwnNs_ = 0;
};

}  // namespace vt::bench
