#pragma once

#include "service/LedgerEntry.h"

#include <cstdint>
#include <string>
#include <variant>

namespace vt {

// What the ledger says of a session file at its current size.
class SendState {
public:
    // Not in the ledger, or to be sent afresh.
    struct New {
        friend bool operator==(const New&, const New&) = default;
    };
    // Sent, and not grown enough to be offered again.
    struct Recorded {
        LedgerEntry entry;
        friend bool operator==(const Recorded&, const Recorded&) = default;
    };
    // Sent before and grown by at least the threshold; names what was sent.
    struct Grown {
        std::string supersedesSha256;
        int64_t supersededByteSize = 0;
        friend bool operator==(const Grown&, const Grown&) = default;
    };

    SendState() = default;  // New
    static SendState fresh() { return SendState(New{}); }
    static SendState recorded(LedgerEntry entry) { return SendState(Recorded{std::move(entry)}); }
    static SendState grown(std::string supersedesSha256, int64_t supersededByteSize) {
        return SendState(Grown{std::move(supersedesSha256), supersededByteSize});
    }

    bool isNew() const { return std::holds_alternative<New>(value_); }
    const Recorded* asRecorded() const { return std::get_if<Recorded>(&value_); }
    const Grown* asGrown() const { return std::get_if<Grown>(&value_); }

    friend bool operator==(const SendState&, const SendState&) = default;

private:
    using Value = std::variant<New, Recorded, Grown>;
    explicit SendState(Value value) : value_(std::move(value)) {}
    Value value_;
};

}  // namespace vt
