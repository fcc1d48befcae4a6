/*
 * Lists the colour tokens by name, for code that needs to walk through them all.
 */
#include "theme/Brand.h"

#include <array>

namespace vt::Brand {

std::span<const NamedToken> all() {
    // Static because the returned span only points into it. The array size must match the entries:
    // with too few, the rest would hold null colour pointers.
    static const std::array<NamedToken, 14> tokens{{
        {"paper", &paper},
        {"card", &card},
        {"muted", &muted},
        {"ink", &ink},
        {"inkReverse", &inkReverse},
        {"mutedText", &mutedText},
        {"yellow", &yellow},
        {"yellowSoft", &yellowSoft},
        {"border", &border},
        {"danger", &danger},
        {"good", &good},
        {"goodSoft", &goodSoft},
        {"warn", &warn},
        {"warnSoft", &warnSoft},
    }};
    return tokens;
}

} // namespace vt::Brand
