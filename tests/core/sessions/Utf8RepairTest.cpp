#include "sessions/Utf8Repair.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Each maximal ill-formed subpart becomes one U+FFFD (the Unicode practice,
// which Python's errors="replace" follows too).
TEST(Utf8Repair, ReplacesMaximalSubparts) {
    const std::string r = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d", "a" + r + r + r + "b" + r + "c" + r + r + "d"},
        {"\xED\xA0\x80", r + r + r},  // an encoded surrogate
        {"\xC0\x80", r + r},          // overlong
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\xE0\x9F\x80", r + r + r},
        {"\xF0\x9F\x98", r},  // cut short
        {"\xE2\x82", r},
        {"ok\xC3\xA9", "ok\xC3\xA9"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(Utf8Repair::repaired(bytes), expected);
        EXPECT_EQ(Utf8Repair::isValid(bytes), bytes == expected);
    }
}

}  // namespace
}  // namespace vt
