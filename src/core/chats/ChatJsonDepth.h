#pragma once

#include "text/EcmaJson.h"

#include <string_view>

namespace vt {

// Tells a JSON text that the reader stopped at its own depth limit from one
// that is broken: whether the text is valid JSON up to the first container
// opened deeper than EcmaJson::kMaxDepth, which is where EcmaJson gives up.
// Reads no further than the parser did and builds no values.
class ChatJsonDepth {
public:
    static bool tooDeep(std::u16string_view text);
    // UTF-8 pulled from a reader (which may throw, as for the parse).
    static bool tooDeep(const EcmaJson::Reader& reader);
};

}  // namespace vt
