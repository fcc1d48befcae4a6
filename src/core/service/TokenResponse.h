#pragma once

#include "text/JsonValue.h"

#include <string>

namespace vt {

// The token exchange's answer; every key but access_token is ignored.
struct TokenResponse {
    std::string access_token;

    // Throws DecodingError when access_token is missing or not text.
    static TokenResponse decode(const JsonValue& value);
    friend bool operator==(const TokenResponse&, const TokenResponse&) = default;
};

}  // namespace vt
