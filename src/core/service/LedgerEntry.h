#pragma once

#include "text/JsonValue.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// What the ledger remembers of one sent session file: the content as sent and
// how the service took it.
struct LedgerEntry {
    enum class Status { submitted, duplicate, flagged };

    Status status = Status::submitted;
    std::string contentSha256;
    int64_t byteSize = 0;
    std::optional<std::string> uploadId;
    std::chrono::sys_seconds at{};

    friend bool operator==(const LedgerEntry&, const LedgerEntry&) = default;

    static std::string_view statusText(Status status);
    static std::optional<Status> statusFromText(std::string_view text);

    // The entry's object in the ledger file. "uploadId" is left out when absent.
    JsonValue toJson() const;
    // nullopt unless the object has every key with its JSON type, a known
    // status and a whole-second internet date-time.
    static std::optional<LedgerEntry> fromJson(const JsonValue& value);

    // "2025-01-31T09:30:00Z"
    static std::string formatDate(std::chrono::sys_seconds at);
    // Internet date-time without fractional seconds, "Z" or a numeric offset.
    static std::optional<std::chrono::sys_seconds> parseDate(std::string_view text);
};

}  // namespace vt
