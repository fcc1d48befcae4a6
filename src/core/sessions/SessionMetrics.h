#pragma once

#include "text/CivilDate.h"
#include "text/Instant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// The counts of one session file that are sent for pricing and that the
// service recomputes from the same file with its own reference code.
struct SessionMetrics {
    // One model name, exactly as the records wrote it, and how many records named it.
    struct ModelUse {
        std::string name;
        int64_t count = 0;

        ModelUse() = default;
        ModelUse(std::string modelName, int64_t useCount) : name(std::move(modelName)), count(useCount) {}

        friend bool operator==(const ModelUse&, const ModelUse&) = default;
    };

    int64_t validLines = 0;
    int64_t invalidLines = 0;
    int64_t typeCount = 0;
    int64_t messages = 0;
    int64_t userTurns = 0;
    int64_t assistantTurns = 0;
    int64_t humanTurns = 0;
    int64_t textChars = 0;
    int64_t toolCalls = 0;
    int64_t toolResults = 0;
    int64_t distinctToolNames = 0;
    int64_t editCalls = 0;
    int64_t errorResults = 0;
    int64_t recoveredErrors = 0;
    int64_t textMessages = 0;
    int64_t duplicateTextMessages = 0;
    int64_t maxToolSignatureCount = 0;
    std::optional<Instant> firstTimestamp;
    std::optional<Instant> lastTimestamp;
    std::optional<CivilDate> sessionDate;  // the date written in the latest stamp, in its own offset
    std::vector<ModelUse> models;          // most used first, at most 10

    // The most used model, if any.
    std::optional<std::string> primaryModel() const;

    friend bool operator==(const SessionMetrics&, const SessionMetrics&) = default;
};

}  // namespace vt
