#pragma once

namespace vt {

// A JSON value of any kind that is accepted and dropped.
struct AnyDecodable {
    friend bool operator==(const AnyDecodable&, const AnyDecodable&) = default;
};

}  // namespace vt
