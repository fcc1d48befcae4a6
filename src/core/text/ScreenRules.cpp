/*
 * Turns a screen's message counts into flag codes, two of them against fixed thresholds and the
 * sexual one against a threshold that depends on the messages seen.
 */
#include "text/ScreenRules.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

constexpr double kSexualShare = 0.2;
constexpr int kSexualLower = 2;
constexpr int kSexualUpper = 3;
constexpr int kMinorSexualThreshold = 1;
constexpr int kMinorRomanceThreshold = 2;

}  // namespace

std::vector<std::string> ScreenRules::flags(const Counts& counts) {
    std::vector<std::string> codes;
    if (counts.minorSexual >= kMinorSexualThreshold) codes.emplace_back(kFlagMinorSexual);
    if (counts.sexual >= sexualThreshold(counts.messages)) codes.emplace_back(kFlagSexual);
    if (counts.minorRomance >= kMinorRomanceThreshold) codes.emplace_back(kFlagMinorPersonal);
    return codes;
}

int ScreenRules::sexualThreshold(int messages) {
    const double rounded = roundHalfEven(static_cast<double>(messages) * kSexualShare);
    // Up to 12 messages give 2 (12 x 0.2 = 2.4, rounded to 2); from 13 on (2.6) it is 3.
    return static_cast<int>(std::clamp<double>(rounded, kSexualLower, kSexualUpper));
}

double ScreenRules::roundHalfEven(double x) {
    const double floor = std::floor(x);
    const double fraction = x - floor;
    if (fraction > 0.5) return floor + 1;
    if (fraction < 0.5) return floor;
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2, as fmod(-3,
    // 2) is -1, not 0.
    return std::fmod(floor, 2) == 0 ? floor : floor + 1;
}

}  // namespace vt
