/*
 * Turns doubles into text and JSON number literals into doubles. Writing takes the shortest digits
 * that read back from std::to_chars and places the decimal point by hand; reading leaves the
 * rounding to strtod_l.
 */
#include "text/EcmaNumber.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace vt {

std::string EcmaNumber::toString(double value) {
    if (std::isnan(value)) return "NaN";
    // Negative zero compares equal to 0 as well, so it is written without a sign.
    if (value == 0) return "0";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";

    std::string sign = value < 0 ? "-" : "";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<size_t>(result.ptr - buffer));
    size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    int k = static_cast<int>(digits.size());
    // The value is 0.digits times ten to the n, so n says where the point falls. 123.45 arrives as
    // 1.2345e+02: k is 5, n is 3, and the second layout below gives 123.45.
    int n = exponent + 1;

    if (k <= n && n <= 21) return sign + digits + std::string(static_cast<size_t>(n - k), '0');
    if (0 < n && n <= 21) return sign + digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
    // 0.000001 has n = -5 and gets five zeros after the point; 1e-7 has n = -6 and falls through
    // to exponent form.
    if (-6 < n && n <= 0) return sign + "0." + std::string(static_cast<size_t>(-n), '0') + digits;

    int e = n - 1;
    std::string expText = (e < 0 ? "-" : "+") + std::to_string(std::abs(e));
    if (k == 1) return sign + digits + "e" + expText;
    return sign + digits.substr(0, 1) + "." + digits.substr(1) + "e" + expText;
}

double EcmaNumber::fromJsonLiteral(std::string_view literal) {
    // strtod honours the C library's rounding and gives HUGE_VAL or 0 on range
    // errors; the "C" locale keeps "." as the decimal point whatever the user's.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::string text(literal);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

}  // namespace vt
