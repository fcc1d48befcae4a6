#pragma once

#include "money/DisplayCurrency.h"

#include <optional>
#include <string>
#include <string_view>

namespace vt {

// The exchange-rate endpoint's reply. Only currency, rate and locale are used.
struct FXResponse {
    std::string currency;  // ISO 4217 code of the user's local currency
    double rate = 0;       // units of `currency` per one US dollar
    std::string locale;    // locale identifier for writing amounts
    std::optional<std::string> country;
    std::optional<std::string> source;
    std::optional<std::string> asOf;  // camel case on the wire, unlike other replies

    DisplayCurrency display() const { return DisplayCurrency{currency, rate, locale}; }

    // Reads a reply by the service's rules; throws DecodingError.
    static FXResponse decode(std::string_view json);
};

}  // namespace vt
