#pragma once

#include "service/HttpRequest.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::test {

// One request as the fake service received it.
struct RecordedRequest {
    std::string method;
    std::string host;    // the Host header without its port
    std::string target;  // the request target as sent, percent-encoding kept ("/a%20b?page=2")
    std::string path;    // the target's path, percent-decoded
    std::string query;   // the raw text after "?", empty when none
    HttpHeaders headers; // names lower-cased, in the order received
    std::string body;

    std::optional<std::string> header(std::string_view name) const;  // case-insensitive
    bool hasHeader(std::string_view name) const { return header(name).has_value(); }
    // The raw (still encoded) target path, without the query.
    std::string rawPath() const;
};

}  // namespace vt::test
