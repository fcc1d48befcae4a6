#pragma once

#include "service/HttpRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// The reply of one exchange, whatever its status.
struct HttpResponse {
    long status = 0;
    HttpHeaders headers;  // names lower-cased, in the order received (last reply only)
    std::string body;     // empty when streamed to HttpRequest::responseFile
    uint64_t bodyBytes = 0;
    std::string effectiveUrl;  // the address that answered (differs after redirects)

    // First header of that name (case-insensitive), if any.
    std::optional<std::string> header(std::string_view name) const;
};

}  // namespace vt
