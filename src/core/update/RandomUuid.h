#pragma once

#include <string>

namespace vt {

// A fresh random (version 4) UUID in its upper-case text form with hyphens.
class RandomUuid {
public:
    static std::string make();
};

}  // namespace vt
