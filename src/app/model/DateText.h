#pragma once

#include "text/Instant.h"

#include <QString>

#include <optional>
#include <string_view>

namespace vt {

// Dates as the screens show them, written by ICU in the user's locale and
// time zone (QLocale lacks relative times), and the strict reading of the
// service's internet date-times.
namespace DateText {

// "Dec 16, 2026" (ICU medium date style).
QString mediumDate(Instant when);
// "Dec 16, 2026, 3:04 PM" (medium date, short time).
QString mediumDateTime(Instant when);
// "3 minutes ago", "yesterday", "in 2 hours": named presentation, full unit words.
QString relative(Instant when, Instant now);
// Strict internet date-time: date, "T", time with seconds, "Z" or +hh:mm/-hh:mm;
// tried with, then without, fractional seconds. Anything else gives nothing.
std::optional<Instant> parseInternet(std::string_view text);

}  // namespace DateText

}  // namespace vt
