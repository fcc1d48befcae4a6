#include "model/DateText.h"

// Placeholder bodies; the earnings screens replace them with the ICU forms.
namespace vt::DateText {

QString mediumDate(Instant) {
    return {};
}

QString mediumDateTime(Instant) {
    return {};
}

QString relative(Instant, Instant) {
    return {};
}

std::optional<Instant> parseInternet(std::string_view) {
    return std::nullopt;
}

}  // namespace vt::DateText
