#pragma once

#include <optional>
#include <string>

namespace vt {

// A URL as libcurl's URL parser reads it. The trust test of release addresses
// uses this parser so that it judges exactly the host the transfer will reach.
struct UrlParts {
    std::optional<std::string> scheme;  // as written
    std::optional<std::string> host;    // as written (percent-encoding kept)

    // An absolute URL, or a relative reference (which has neither scheme nor
    // host); nothing for text that is not a URL at all.
    static std::optional<UrlParts> parse(const std::string& text);
};

}  // namespace vt
