#pragma once

#include "text/JsonValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vt {

// One sent session or conversation as the service reports it; identified by
// id, compared and hashed by all fields.
struct Submission {
    std::string id;
    std::string source;
    std::string title;
    std::string status;
    std::optional<std::string> quote_status;
    std::optional<int64_t> offered_cents;
    std::optional<bool> is_subagent;
    std::string created_at;

    // Throws DecodingError when the value is not a submission.
    static Submission decode(const JsonValue& value);
    std::size_t hashValue() const;
    friend bool operator==(const Submission&, const Submission&) = default;
};

}  // namespace vt

template <>
struct std::hash<vt::Submission> {
    std::size_t operator()(const vt::Submission& submission) const { return submission.hashValue(); }
};
