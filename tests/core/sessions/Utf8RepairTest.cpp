#include "sessions/Utf8Repair.h"
#include "text/JsonReader.h"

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
        EXPECT_EQ(Utf8Repair::repairedLength(bytes), expected.size());
    }
}

// A line too large to repair is refused before its copy is made, by what the
// copy's parse would hold: worked out from the line, it must be exactly what
// the repaired text gives, wherever the ill-formed bytes lie (in strings and
// keys, after an escape, cut at a quote, outside any string).
TEST(Utf8Repair, ParserBytesOfTheRepairWorkedOutFromTheLine) {
    const char* lines[] = {
        "{\"a\":\"\xFF\xFE\xFD\"}",
        "{\"\xFF\":[\"x\xE2\x82\",\"\xC0\x80\"]}",
        "{\"a\":\"\\\xFF\xFF\",\"b\":\"\\\xE2\x82\"}",
        "{\"a\":\xFF\xFF,\"b\":[\xF0\x9F\x98 1]}",
        "{\"a\":\"ok\xC3\xA9\xED\xA0\x80\",\"b\":\"\xF4\x90\x80\x80",
        "\xFF{\"a\":\"\xFF",
    };
    for (const std::string line : lines) {
        EXPECT_EQ(JsonReader::parserBytes(line, Utf8Repair::repairedLength),
                  JsonReader::parserBytes(Utf8Repair::repaired(line)))
            << line;
    }
}

}  // namespace
}  // namespace vt
