#pragma once

#include <stdexcept>

namespace vt {

// A reply that came back but cannot be used, with the platform URL error codes
// callers know it by.
class URLError : public std::runtime_error {
public:
    static constexpr int badServerResponse = -1011;    // not HTTP, or status other than 200
    static constexpr int cannotParseResponse = -1017;  // decoded, but the values make no sense

    explicit URLError(int code);

    int code() const { return code_; }

private:
    int code_;
};

}  // namespace vt
