#pragma once

#include <stdexcept>

namespace vt {

// Work that ended because its caller asked it to stop.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

}  // namespace vt
