#pragma once

#include "text/EcmaValue.h"

#include <cstddef>

namespace vt {

// The heap bytes a value holds, as a read's budget counts what it keeps: its
// structure (containers, keys, and strings too short to be the long text the
// text allowance is for) and its text (the longer strings).
struct ChatValueBytes {
    // Strings shorter than this count as structure: many small values must not
    // draw on the allowance meant for one long message.
    static constexpr size_t kShortUnits = 64;

    size_t structure = 0;
    size_t text = 0;

    // The bytes behind the value's own allocations (not the value itself).
    static ChatValueBytes of(const EcmaValue& value);
    // The bytes of a string of `units` held in a value (its capacity).
    static ChatValueBytes ofString(size_t units);
};

}  // namespace vt
