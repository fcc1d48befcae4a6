#pragma once

#include <functional>

namespace vt::test {

// What one piece of work costs against another, measured in the same run: the
// best of a few rounds of each, in this thread's processor time, since a
// loaded machine delays work without making it do more. Rounds alternate, so
// that a change in the machine's load falls on both.
class CostRatio {
public:
    static double of(const std::function<void()>& work, const std::function<void()>& baseline, int rounds = 3);
    // This thread's processor time, in seconds.
    static double threadSeconds();
};

}  // namespace vt::test
