/*
 * Writes cents as US dollars in the user's monetary locale, dropping the fraction when the cents
 * divide evenly by 100.
 */
#include "money/MoneyText.h"

#include "money/IcuFormat.h"
#include "money/UserLocale.h"

namespace vt {

std::string MoneyText::dollars(int64_t cents)
{
    int fractionDigits = cents % 100 == 0 ? 0 : 2;
    return IcuFormat::currency(static_cast<double>(cents) / 100.0, "USD",
                               UserLocale::identifier(UserLocale::Category::Monetary), fractionDigits);
}

}  // namespace vt
