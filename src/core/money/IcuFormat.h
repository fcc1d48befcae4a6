#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vt {

// Number, currency and date text through ICU (CLDR data). Every function gives
// text for every input: ICU's own failures fall back to a plain rendering.
class IcuFormat {
public:
    // `amount` in the currency `code` with the locale's currency pattern and,
    // unless `fractionDigits` is given, the currency's standard number of
    // fraction digits; the last digit is rounded half-even.
    static std::string currency(double amount, const std::string& code, const std::string& localeId,
                                std::optional<int> fractionDigits = std::nullopt);

    // `value` as a plain decimal number with grouping, rounded half-even to at
    // most `maxFraction` digits, trailing zeros dropped down to `minFraction`.
    static std::string decimal(double value, const std::string& localeId, int minFraction, int maxFraction);

    // The date alone in the locale's abbreviated style ("Dec 15, 2026" in
    // en_US), in the process's time zone.
    static std::string abbreviatedDate(std::chrono::system_clock::time_point when, const std::string& localeId);
};

}  // namespace vt
