#pragma once

#include "money/FXResponse.h"

#include <string>

namespace vt {

class HttpClient;

// The anonymous exchange-rate fetch; works while signed out.
class FXClient {
public:
    // GET <baseURL>/api/fx, once. Throws HttpError when the exchange fails,
    // URLError(badServerResponse) for any status but 200, DecodingError when
    // the body is not an FXResponse, and URLError(cannotParseResponse) when the
    // rate is not above 0 or the currency is not three characters.
    static FXResponse fetch(const std::string& baseURL, const HttpClient& http);

    // Whether a decoded reply may be used.
    static bool acceptable(const FXResponse& response);
};

}  // namespace vt
