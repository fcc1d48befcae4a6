#pragma once

#include "money/FXResponse.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace vt {

class HttpClient;

// The anonymous exchange-rate fetch; works while signed out.
class FXClient {
public:
    static constexpr auto idleTimeout = std::chrono::seconds(10);
    static constexpr auto ceiling = std::chrono::minutes(2);
    static constexpr uint64_t maxReplyBytes = 1u << 20;

    // GET <baseURL>/api/fx, once (up to five https redirects followed; a
    // reply past maxReplyBytes or 10 s without a byte fails as HttpError).
    // Throws HttpError when the exchange fails,
    // URLError(badServerResponse) for any status but 200, DecodingError when
    // the body is not an FXResponse, and URLError(cannotParseResponse) when the
    // rate is not above 0 or the currency is not three characters.
    static FXResponse fetch(const std::string& baseURL, const HttpClient& http);

    // Whether a decoded reply may be used.
    static bool acceptable(const FXResponse& response);
};

}  // namespace vt
