#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace vt::bench {

// A 1 ms timer on the GUI thread that measures how long the thread went
// without running it: gaps longer than `stallMs` are counted. `onTick` runs
// on every tick after the gap is taken.
class GapTicker {
public:
    explicit GapTicker(qint64 stallMs, std::function<void()> onTick = {}) : stallMs_(stallMs) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this, onTick = std::move(onTick)] {
            const qint64 gap = sinceTick_.restart();
            longestMs_ = std::max(longestMs_, gap);
            if (gap > stallMs_) ++over_;
            if (onTick) onTick();
        });
    }
    void start() {
        sinceTick_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    int gapsOver() const { return over_; }
    qint64 longestMs() const { return longestMs_; }

private:
    qint64 stallMs_;
    QTimer timer_;
    QElapsedTimer sinceTick_;
    int over_ = 0;
    qint64 longestMs_ = 0;
};

}  // namespace vt::bench
