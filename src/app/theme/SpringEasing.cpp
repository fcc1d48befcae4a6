#include "theme/SpringEasing.h"

#include <cmath>
#include <numbers>

namespace vt {

namespace {

// The curve runs for this many responses; by then the spring is within a
// thousandth of its rest.
constexpr double settleResponses = 1.5;

double rawSpring(double progress) {
    const double omegaT = 2 * std::numbers::pi * settleResponses * progress;
    return 1 - (1 + omegaT) * std::exp(-omegaT);
}

qreal spring(qreal progress) {
    static const double end = rawSpring(1);
    return rawSpring(progress) / end;  // lands exactly on 1
}

}  // namespace

QEasingCurve SpringEasing::curve() {
    QEasingCurve curve;
    curve.setCustomType(spring);
    return curve;
}

int SpringEasing::duration(int responseMilliseconds) {
    return static_cast<int>(std::lround(responseMilliseconds * settleResponses));
}

}  // namespace vt
