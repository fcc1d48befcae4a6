#pragma once

#include "text/JsonValue.h"

#include <cstdint>
#include <string>

namespace vt {

// The answer to redeeming the balance as a gift card.
struct Redemption {
    bool sent = false;
    int64_t amount_cents = 0;
    std::string email;

    // Throws DecodingError when the value is not a redemption.
    static Redemption decode(const JsonValue& value);
    friend bool operator==(const Redemption&, const Redemption&) = default;
};

}  // namespace vt
