/*
 * Turns US-dollar cents into text in the record's currency, leaving the actual writing to
 * IcuFormat. The combined and range forms are built on format, so conversion happens in one place.
 * The JSON form carries the same three fields back and forth.
 */
#include "money/DisplayCurrency.h"

#include "money/IcuFormat.h"
#include "money/UserLocale.h"

namespace vt {

DisplayCurrency DisplayCurrency::usd()
{
    return DisplayCurrency{"USD", 1.0, "en_US"};
}

std::string DisplayCurrency::format(int64_t cents) const
{
    // Dollars are never converted, whatever rate and locale the record holds.
    double factor = isUSD() ? 1.0 : rate;
    // At a rate of 0.9, 1250 cents become 12.5 and then 11.25 units. The product is not rounded
    // here; ICU rounds it when writing the digits.
    double amount = static_cast<double>(cents) / 100.0 * factor;
    return IcuFormat::currency(amount, code, isUSD() ? std::string("en_US") : localeIdentifier);
}

std::string DisplayCurrency::formatWithUSD(int64_t cents) const
{
    // Without this case a dollar amount would be repeated in brackets.
    if (isUSD())
        return format(cents);
    return format(cents) + " (" + usd().format(cents) + ")";
}

std::string DisplayCurrency::formatRange(int64_t lowCents, int64_t highCents) const
{
    if (lowCents == highCents)
        return format(lowCents);
    return format(lowCents) + " \u2013 " + format(highCents);
}

std::optional<std::string> DisplayCurrency::approximateNote(
    std::optional<std::chrono::system_clock::time_point> asOf) const
{
    if (isUSD())
        return std::nullopt;
    // At most two fraction digits: in en_US 0.9234 reads 0.92 and 150.0 reads 150. The rate
    // follows the user's numeric locale, not localeIdentifier, because it stands inside the note's
    // own sentence.
    std::string rateText = IcuFormat::decimal(rate, UserLocale::identifier(UserLocale::Category::Numeric), 0, 2);
    std::string datePart;
    if (asOf)
        datePart = " Rate as of " +
                   IcuFormat::abbreviatedDate(*asOf, UserLocale::identifier(UserLocale::Category::Time)) + ".";
    return "Amounts are shown in " + code + " at about " + rateText + " per US dollar and are approximate." +
           " You're paid in US dollars." + datePart;
}

JsonValue DisplayCurrency::toJson() const
{
    return JsonValue::object({{"code", JsonValue::string(code)},
                              {"rate", JsonValue::number(rate)},
                              {"localeIdentifier", JsonValue::string(localeIdentifier)}});
}

std::optional<DisplayCurrency> DisplayCurrency::fromJson(const JsonValue& value)
{
    const std::string* code = value.stringAt("code");
    std::optional<double> rate = value.numberAt("rate");
    const std::string* locale = value.stringAt("localeIdentifier");
    // One absent member rejects the whole record, so the defaults never fill a gap.
    if (!code || !rate || !locale)
        return std::nullopt;
    return DisplayCurrency{*code, *rate, *locale};
}

}  // namespace vt
