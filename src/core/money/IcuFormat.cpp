/*
 * Writes amounts, numbers and dates with ICU and converts the resulting UTF-16 to UTF-8. In the
 * number functions one UErrorCode runs through all the steps; ICU calls do nothing once it holds a
 * failure, so a check at the end covers the whole chain and selects the plain fallback.
 */
#include "money/IcuFormat.h"

#include <unicode/datefmt.h>
#include <unicode/numberformatter.h>

#include <cstdio>
#include <memory>

namespace vt {

namespace {

namespace number = icu::number;

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Last resort when ICU rejects the input: digits with a dot, never a throw.
std::string plainDecimal(double value, int fractionDigits)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", fractionDigits, value);
    return buffer;
}

std::string formatWith(const number::LocalizedNumberFormatter& formatter, double value, UErrorCode& status)
{
    // The empty string returned on failure is no signal by itself; callers test status.
    icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    return U_SUCCESS(status) ? utf8(text) : std::string();
}

}  // namespace

std::string IcuFormat::currency(double amount, const std::string& code, const std::string& localeId,
                                std::optional<int> fractionDigits)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString isoCode = icu::UnicodeString::fromUTF8(code);
    // ICU reads the code up to a terminating NUL, which getTerminatedBuffer guarantees and
    // getBuffer does not.
    icu::CurrencyUnit unit(isoCode.getTerminatedBuffer(), status);
    if (U_SUCCESS(status)) {
        auto formatter = number::NumberFormatter::withLocale(icu::Locale(localeId.c_str())).unit(unit);
        // Left unset, the currency decides: two digits for USD, none for JPY.
        if (fractionDigits)
            formatter = formatter.precision(number::Precision::fixedFraction(*fractionDigits));
        std::string text = formatWith(formatter, amount, status);
        if (U_SUCCESS(status))
            return text;
    }
    // The fallback ignores the locale: 12.5 in USD gives "USD 12.50".
    return code + " " + plainDecimal(amount, fractionDigits.value_or(2));
}

std::string IcuFormat::decimal(double value, const std::string& localeId, int minFraction, int maxFraction)
{
    UErrorCode status = U_ZERO_ERROR;
    // With 0 to 2 digits in en_US, 1234.5 gives "1,234.5" and 0.125 gives "0.12", as the tie goes
    // to the even digit.
    auto formatter = number::NumberFormatter::withLocale(icu::Locale(localeId.c_str()))
                         .precision(number::Precision::minMaxFraction(minFraction, maxFraction))
                         .roundingMode(UNUM_ROUND_HALFEVEN);
    std::string text = formatWith(formatter, value, status);
    return U_SUCCESS(status) ? text : plainDecimal(value, maxFraction);
}

std::string IcuFormat::abbreviatedDate(std::chrono::system_clock::time_point when, const std::string& localeId)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale(localeId.c_str())));
    // UDate counts milliseconds since the Unix epoch, hence the conversion. Should ICU supply no
    // formatter, the text is the same instant in whole seconds.
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    if (!format)
        return std::to_string(millis / 1000);
    icu::UnicodeString text;
    format->format(static_cast<UDate>(millis), text);
    return utf8(text);
}

}  // namespace vt
