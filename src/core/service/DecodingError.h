#pragma once

#include <stdexcept>
#include <string>

namespace vt {

// A success reply that does not read as the record asked for. Not an
// APIError: the caller words it. The text names the field, never its value.
class DecodingError : public std::runtime_error {
public:
    explicit DecodingError(const std::string& detail);
};

}  // namespace vt
