#pragma once

#include <string>
#include <string_view>

namespace vt {

// Percent-encoding of URL parts (RFC 3986): ASCII letters and digits and the
// caller's allowed punctuation stay as they are, every other byte becomes
// "%XX" with upper-case hex digits. Each part of an address allows its own set.
class PercentEncoding {
public:
    // Unreserved, sub-delims, ":", "@" and "/" (a "/" inside an id stays a "/").
    static constexpr std::string_view pathAllowed = "-._~!$&'()*+,;=:@/";
    // What a query value may hold as it is: no "&", "=" or "+", which would
    // split or alter the item.
    static constexpr std::string_view queryValueAllowed = "-._~!$'()*,;:@/?";

    static std::string encoded(std::string_view text, std::string_view allowedPunctuation);
};

}  // namespace vt
