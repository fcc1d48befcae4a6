/*
 * Maps the currency preference to its raw text and back; both directions must keep the same
 * spellings, and unknown text yields none.
 */
#include "model/CurrencyPreference.h"

namespace vt {

std::string_view rawValue(CurrencyPreference preference) {
    return preference == CurrencyPreference::usd ? "usd" : "local";
}

std::optional<CurrencyPreference> currencyPreferenceFromRaw(std::string_view raw) {
    if (raw == "local") return CurrencyPreference::local;
    if (raw == "usd") return CurrencyPreference::usd;
    return std::nullopt;
}

}  // namespace vt
