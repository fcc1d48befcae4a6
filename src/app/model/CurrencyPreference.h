#pragma once

#include <optional>
#include <string_view>

namespace vt {

// Which currency money is shown in: the user's local one (when a rate is known) or US dollars.
enum class CurrencyPreference { local, usd };

std::string_view rawValue(CurrencyPreference preference);
std::optional<CurrencyPreference> currencyPreferenceFromRaw(std::string_view raw);

}  // namespace vt
