#pragma once

#include "theme/ReduceMotion.h"

#include <QAnimationDriver>
#include <QTimer>

namespace vt::test {

// How long a test waits for an animation to reach a point: generous, as a
// loaded machine slows animations down.
constexpr int kMotionLimitMs = 10000;

// Drives the animations of this thread one frame of 16 ms per tick, however
// late the tick: a loaded machine slows an animation down but never skips
// its middle, so a test can always see it part-way.
class SteppedAnimationDriver : public QAnimationDriver {
public:
    static constexpr int frameMs = 16;

    SteppedAnimationDriver() {
        ticks_.setInterval(frameMs);
        QObject::connect(&ticks_, &QTimer::timeout, this, [this] {
            elapsed_ += frameMs;
            advance();
        });
    }

    qint64 elapsed() const override { return elapsed_; }

protected:
    void start() override {
        elapsed_ = 0;
        ticks_.start();
        QAnimationDriver::start();
    }
    void stop() override {
        ticks_.stop();
        QAnimationDriver::stop();
    }

private:
    QTimer ticks_;
    qint64 elapsed_ = 0;
};

// Animations run for the life of this object; the suites otherwise run with
// motion reduced, so every animation jumps to its end.
class FullMotion {
public:
    FullMotion() {
        driver_.install();
        ReduceMotion::instance().setOn(false);
    }
    ~FullMotion() {
        ReduceMotion::instance().setOn(true);
        driver_.uninstall();
    }
    FullMotion(const FullMotion&) = delete;
    FullMotion& operator=(const FullMotion&) = delete;

private:
    SteppedAnimationDriver driver_;
};

}  // namespace vt::test
