/*
 * Takes the access token out of the token exchange's JSON answer.
 */
#include "service/TokenResponse.h"

#include "service/WireReader.h"

namespace vt {

TokenResponse TokenResponse::decode(const JsonValue& value) {
    return TokenResponse{WireReader(value, "TokenResponse").text("access_token")};
}

}  // namespace vt
