#pragma once

#include <QEasingCurve>

namespace vt {

// A critically damped spring (damping fraction 1: no overshoot) as an easing
// curve. Every such spring has the same shape once time is measured in its
// response, so one curve serves all: run it for duration(response).
class SpringEasing {
public:
    static QEasingCurve curve();
    // How long the spring takes to settle (to within a thousandth).
    static int duration(int responseMilliseconds);
};

}  // namespace vt
