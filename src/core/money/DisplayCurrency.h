#pragma once

#include "text/JsonValue.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vt {

// In which currency, at which rate and in which locale amounts are written.
// Every amount the service reports is whole US-dollar cents; this record turns
// them into the text the screens show.
struct DisplayCurrency {
    std::string code;              // ISO 4217, e.g. "USD"
    double rate = 1.0;             // units of `code` per one US dollar
    std::string localeIdentifier;  // whose conventions write the amounts, e.g. "en_US"

    static DisplayCurrency usd();

    // Exact comparison: "usd" is not US dollars and is converted like any other.
    bool isUSD() const { return code == "USD"; }

    std::string format(int64_t cents) const;
    // The local amount, then the US-dollar amount in brackets (unless in dollars).
    std::string formatWithUSD(int64_t cents) const;
    // "low – high", in the order given; one amount when both are equal.
    std::string formatRange(int64_t lowCents, int64_t highCents) const;
    // The note under converted amounts, in the user's current locale; nothing for dollars.
    std::optional<std::string> approximateNote(
        std::optional<std::chrono::system_clock::time_point> asOf = std::nullopt) const;

    // {"code", "rate", "localeIdentifier"}, all three required.
    JsonValue toJson() const;
    static std::optional<DisplayCurrency> fromJson(const JsonValue& value);

    // Field by field; a rate that is not a number equals nothing.
    friend bool operator==(const DisplayCurrency&, const DisplayCurrency&) = default;
};

}  // namespace vt
