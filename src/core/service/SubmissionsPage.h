#pragma once

#include "service/Submission.h"
#include "text/JsonValue.h"

#include <cstdint>
#include <vector>

namespace vt {

// One page of the user's submissions.
struct SubmissionsPage {
    std::vector<Submission> submissions;
    int64_t page = 0;  // counting from 1
    bool has_more = false;

    // Throws DecodingError when the value is not a page.
    static SubmissionsPage decode(const JsonValue& value);
    friend bool operator==(const SubmissionsPage&, const SubmissionsPage&) = default;
};

}  // namespace vt
