#pragma once

#include "theme/ReduceMotion.h"

namespace vt::test {

// Animations run for the life of this object; the suites otherwise run with
// motion reduced, so every animation jumps to its end.
class FullMotion {
public:
    FullMotion() { ReduceMotion::instance().setOn(false); }
    ~FullMotion() { ReduceMotion::instance().setOn(true); }
    FullMotion(const FullMotion&) = delete;
    FullMotion& operator=(const FullMotion&) = delete;
};

}  // namespace vt::test
