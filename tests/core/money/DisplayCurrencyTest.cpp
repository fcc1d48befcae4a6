/*
 * Checks how cent amounts in US dollars are converted and written in a chosen currency, how the
 * note about the approximate rate is worded, and how the user's locale is picked from the
 * environment. Amounts follow the locale held in the currency object, while the note and the plain
 * dollar texts follow LC_ALL, the LC_ category variables and LANG. Tests that depend on those
 * variables pin them first through a scoped guard, which puts the previous values back when the
 * test ends.
 */
#include "money/DisplayCurrency.h"
#include "money/MoneyText.h"
#include "money/UserLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace vt {
namespace {

// ICU writes a no-break space between amount and symbol in many locales.
const std::string nbsp = "\u00A0";

// Sets one environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // Copied into a string before the change, because setenv may overwrite or free the text
        // getenv points to.
        if (const char* old = std::getenv(name))
            old_ = old;
        // A null value removes the variable, while "" leaves it set but empty; the locale lookup
        // is tested with both.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was unset before is unset again, not left empty. Guards on one variable must
    // end in reverse order, as locals do, so that the outermost restores the original value.
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

// The rate is units per US dollar: 2500 cents become 25.00 * 0.92 = 23.00 euros.
const DisplayCurrency euro{"EUR", 0.92, "de_DE"};
const DisplayCurrency yen{"JPY", 150.0, "ja_JP"};

TEST(DisplayCurrency, FormatsWithIcuCurrencyPatterns)
{
    struct Case {
        DisplayCurrency currency;
        int64_t cents;
        std::string expected;
    };
    const Case cases[] = {
        {DisplayCurrency::usd(), 123456, "$1,234.56"},
        {DisplayCurrency::usd(), -150, "-$1.50"},
        {DisplayCurrency::usd(), 0, "$0.00"},
        // Dollars are never converted and always written in en_US.
        {DisplayCurrency{"USD", 1.3, "de_DE"}, 2500, "$25.00"},
        // 1234.56 * 0.92 = 1135.7952: euro digits, German separators, symbol after.
        {euro, 123456, "1.135,80" + nbsp + "€"},
        {euro, -150, "-1,38" + nbsp + "€"},
        // Yen has no fraction digits: 12.34 * 150 = 1851.
        {yen, 1234, "￥1,851"},
        // Half-even on the last digit: 0.5 yen rounds to 0, 1.5 yen to 2.
        {DisplayCurrency{"JPY", 1.0, "ja_JP"}, 50, "￥0"},
        {DisplayCurrency{"JPY", 1.0, "ja_JP"}, 150, "￥2"},
        // "usd" is not dollars: converted, and written in its own locale.
        {DisplayCurrency{"usd", 2.0, "en_US"}, 100, "$2.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.currency.format(c.cents), c.expected) << c.currency.code << " " << c.cents;
}

TEST(DisplayCurrency, FormatWithUsdBracketsTheDollarAmount)
{
    EXPECT_EQ(DisplayCurrency::usd().formatWithUSD(2500), "$25.00");
    EXPECT_EQ(euro.formatWithUSD(2500), "23,00" + nbsp + "€ ($25.00)");
}

TEST(DisplayCurrency, FormatRangeKeepsTheGivenOrder)
{
    // Equal ends collapse into a single amount with no dash.
    EXPECT_EQ(DisplayCurrency::usd().formatRange(500, 500), "$5.00");
    EXPECT_EQ(DisplayCurrency::usd().formatRange(900, 500), "$9.00 \u2013 $5.00");
    EXPECT_EQ(DisplayCurrency::usd().formatRange(-100, 250), "-$1.00 \u2013 $2.50");
}

TEST(DisplayCurrency, ApproximateNote)
{
    // LC_ALL outranks the separate categories, so this one guard fixes both the number and the
    // date style of the note to en_US.
    ScopedEnv numeric("LC_ALL", "C.UTF-8");
    EXPECT_EQ(DisplayCurrency::usd().approximateNote(), std::nullopt);
    EXPECT_EQ(euro.approximateNote(),
              "Amounts are shown in EUR at about 0.92 per US dollar and are approximate. "
              "You're paid in US dollars.");
    struct Case {
        double rate;
        std::string text;
    };
    // At most two fraction digits are shown and trailing zeros dropped: 0.923456 gives 0.92,
    // 1350.5 gives 1,350.5.
    for (const Case& c : {Case{0.9, "0.9"}, Case{150, "150"}, Case{0.923456, "0.92"}, Case{1350.5, "1,350.5"},
                          Case{1350, "1,350"}}) {
        auto note = DisplayCurrency{"KRW", c.rate, "ko_KR"}.approximateNote();
        ASSERT_TRUE(note);
        // The words on both sides are part of the search, so an unrounded 0.923456 can't pass as
        // 0.92.
        EXPECT_NE(note->find(" at about " + c.text + " per US dollar"), std::string::npos) << *note;
    }
    // 2026-12-15 12:00 UTC; the tests run with TZ=UTC.
    auto date = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + std::chrono::hours(12);
    // Lower-case "usd" gets a note even at a rate of 1, whereas the real dollar currency above has
    // none.
    auto dated = DisplayCurrency{"usd", 1.0, "en_US"}.approximateNote(date);
    ASSERT_TRUE(dated);
    EXPECT_EQ(*dated,
              "Amounts are shown in usd at about 1 per US dollar and are approximate. "
              "You're paid in US dollars. Rate as of Dec 15, 2026.");
}

TEST(DisplayCurrency, NoteFollowsTheUsersLocale)
{
    // Must be unset, or a value from the surrounding shell would override the two German settings
    // below.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv numeric("LC_NUMERIC", "de_DE.UTF-8");
    ScopedEnv time("LC_TIME", "de_DE.UTF-8");
    auto date = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15};
    // The currency's own ko_KR would write 1,350.5; the German 1.350,5 shows that the note ignores
    // it.
    auto note = DisplayCurrency{"KRW", 1350.5, "ko_KR"}.approximateNote(date);
    ASSERT_TRUE(note);
    EXPECT_NE(note->find(" at about 1.350,5 per US dollar"), std::string::npos) << *note;
    EXPECT_NE(note->find(" Rate as of 15.12.2026."), std::string::npos) << *note;
}

TEST(DisplayCurrency, EqualityAndJsonForm)
{
    EXPECT_EQ(euro, (DisplayCurrency{"EUR", 0.92, "de_DE"}));
    EXPECT_NE(euro, (DisplayCurrency{"EUR", 0.93, "de_DE"}));
    double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN never equals itself, so two currencies with the same NaN rate differ.
    EXPECT_NE((DisplayCurrency{"EUR", nan, "de_DE"}), (DisplayCurrency{"EUR", nan, "de_DE"}));

    EXPECT_EQ(DisplayCurrency::fromJson(euro.toJson()), euro);
    JsonValue missingRate = JsonValue::object(
        {{"code", JsonValue::string("EUR")}, {"localeIdentifier", JsonValue::string("de_DE")}});
    // A missing rate rejects the whole object instead of falling back to a default.
    EXPECT_EQ(DisplayCurrency::fromJson(missingRate), std::nullopt);
}

TEST(MoneyText, DollarsShowFractionDigitsOnlyWhenNeeded)
{
    ScopedEnv all("LC_ALL", "C.UTF-8");
    struct Case {
        int64_t cents;
        std::string expected;
    };
    for (const Case& c : {Case{100, "$1"}, Case{101, "$1.01"}, Case{-200, "-$2"}, Case{-250, "-$2.50"},
                          Case{0, "$0"}, Case{2550, "$25.50"}, Case{123456700, "$1,234,567"}})
        EXPECT_EQ(MoneyText::dollars(c.cents), c.expected) << c.cents;
}

TEST(MoneyText, DollarsFollowTheUsersMonetaryLocale)
{
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv monetary("LC_MONETARY", "de_DE.UTF-8");
    EXPECT_EQ(MoneyText::dollars(2550), "25,50" + nbsp + "$");
    EXPECT_EQ(MoneyText::dollars(2500), "25" + nbsp + "$");
}

TEST(UserLocale, PosixNamesBecomeIcuIdentifiers)
{
    EXPECT_EQ(UserLocale::fromPosixName("de_DE.UTF-8"), "de_DE");
    EXPECT_EQ(UserLocale::fromPosixName("de_DE@euro"), "de_DE");
    EXPECT_EQ(UserLocale::fromPosixName("C.UTF-8"), "en_US");
    EXPECT_EQ(UserLocale::fromPosixName("POSIX"), "en_US");
    EXPECT_EQ(UserLocale::fromPosixName(""), "en_US");

    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv lang("LANG", "fr_FR.UTF-8");
    // An empty variable counts as unset, so the lookup passes over it and reaches LANG.
    ScopedEnv monetary("LC_MONETARY", "");
    EXPECT_EQ(UserLocale::identifier(UserLocale::Category::Monetary), "fr_FR");
    // Set while the guard above still holds LC_ALL unset; POSIX now wins over LANG's fr_FR and
    // maps to en_US.
    ScopedEnv overrideAll("LC_ALL", "POSIX");
    EXPECT_EQ(UserLocale::identifier(UserLocale::Category::Monetary), "en_US");
}

}  // namespace
}  // namespace vt
