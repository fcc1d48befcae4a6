/*
 * Answers lookups on a recorded request: headers by name whatever the letter case, first match
 * winning, and the target cut before its query.
 */
#include "support/RecordedRequest.h"

#include <strings.h>

namespace vt::test {

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return std::nullopt;
}

std::string RecordedRequest::rawPath() const {
    return target.substr(0, target.find('?'));
}

}  // namespace vt::test
