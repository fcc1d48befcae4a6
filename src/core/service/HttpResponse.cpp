/*
 * Scans the headers in order; lengths must be equal first, so "content" cannot match
 * "content-type" as a prefix.
 */
#include "service/HttpResponse.h"

#include <strings.h>

namespace vt {

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return std::nullopt;
}

}  // namespace vt
