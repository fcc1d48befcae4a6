// The time readers the platform parsers share.

#include "chats/ChatTime.h"
#include "text/EcmaJson.h"
#include "text/EcmaString.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// The parse result is dereferenced unchecked, so the text must be valid JSON.
EcmaValue json(const char* text) { return *EcmaJson::parse(EcmaString::fromUtf8(text)); }

TEST(ChatTime, ReadTime) {
    struct Case {
        const char* json;
        std::optional<std::string> iso;
    };
    // Size tells seconds from milliseconds: 1700000000 and 1700000000123 land in the same second
    // of 2023. A quoted number is trimmed and read like a bare one, while zero, a negative and the
    // unrepresentable 1e300 give no time instead of throwing.
    const Case cases[] = {
        {"null", std::nullopt},
        {"1700000000", "2023-11-14T22:13:20.000Z"},
        {"1700000000123", "2023-11-14T22:13:20.123Z"},
        {"1700000000.5", "2023-11-14T22:13:20.500Z"},
        {"\" 1700000000 \"", "2023-11-14T22:13:20.000Z"},
        {"\"-5\"", std::nullopt},
        {"0", std::nullopt},
        {"1e300", std::nullopt},
        {"{\"$date\":{\"$numberLong\":\"1700000000123\"}}", "2023-11-14T22:13:20.123Z"},
        {"{\"$date\":\"2024-01-02T03:04:05Z\"}", "2024-01-02T03:04:05.000Z"},
        {"{\"other\":1}", std::nullopt},
        {"\"2024-01-02\"", "2024-01-02T00:00:00.000Z"},
        {"\"not a date\"", std::nullopt},
        {"\"  \"", std::nullopt},
        {"true", std::nullopt},
        {"[1700000000]", std::nullopt},
    };
    for (const auto& c : cases) {
        EcmaValue v = json(c.json);
        EXPECT_EQ(ChatTime::readTime(&v), c.iso) << c.json;
    }
}

TEST(ChatTime, IsoFromSecondsAndText) {
    EcmaValue seconds = json("1700000000.1234");
    EXPECT_EQ(ChatTime::isoFromSeconds(&seconds), "2023-11-14T22:13:20.123Z");
    // Unlike readTime, which accepts this same quoted number, isoFromSeconds takes only a JSON
    // number.
    EcmaValue text = json("\"1700000000\"");
    EXPECT_EQ(ChatTime::isoFromSeconds(&text), std::nullopt);
    // 1e20 seconds is 1e23 milliseconds, past the 8.64e15 an ECMAScript date can hold; here that
    // throws, so callers must be ready for RangeError.
    EcmaValue huge = json("1e20");
    EXPECT_THROW(ChatTime::isoFromSeconds(&huge), ChatTime::RangeError);

    // Microseconds shrink to milliseconds, .185043 to .185, and the zero offset is written as Z.
    EcmaValue claude = json("\"2024-03-14T19:30:32.185043+00:00\"");
    EXPECT_EQ(ChatTime::isoFromText(&claude), "2024-03-14T19:30:32.185Z");
    EcmaValue empty = json("\"\"");
    EXPECT_EQ(ChatTime::isoFromText(&empty), std::nullopt);
    // A null pointer is valid input and gives no time, just as empty text does.
    EXPECT_EQ(ChatTime::isoFromText(nullptr), std::nullopt);
}

}  // namespace
}  // namespace vt
