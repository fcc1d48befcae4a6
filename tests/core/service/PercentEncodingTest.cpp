// The two allowed sets differ exactly where a query value would break: "&",
// "=" and "+" stay in a path but are escaped in a query value.
#include "service/PercentEncoding.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

struct EncodingCase {
    const char* text;
    const char* asPath;
    const char* asQueryValue;
};

TEST(PercentEncoding, EachPartKeepsOnlyItsOwnPunctuation) {
    const EncodingCase cases[] = {
        {"aZ09-._~", "aZ09-._~", "aZ09-._~"},
        {"a&b=c+d", "a&b=c+d", "a%26b%3Dc%2Bd"},
        {"x/y:z@w", "x/y:z@w", "x/y:z@w"},
        {"!$'()*,;", "!$'()*,;", "!$'()*,;"},
        {"what?", "what%3F", "what?"},
        {"t 1#%", "t%201%23%25", "t%201%23%25"},
        {"\"<>[]\\^`{|}", "%22%3C%3E%5B%5D%5C%5E%60%7B%7C%7D", "%22%3C%3E%5B%5D%5C%5E%60%7B%7C%7D"},
        {"\xC3\xA9\x7F", "%C3%A9%7F", "%C3%A9%7F"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncoding::encoded(c.text, PercentEncoding::pathAllowed), c.asPath) << c.text;
        EXPECT_EQ(PercentEncoding::encoded(c.text, PercentEncoding::queryValueAllowed), c.asQueryValue) << c.text;
    }
    EXPECT_EQ(PercentEncoding::encoded(std::string_view("a\0b", 3), PercentEncoding::pathAllowed), "a%00b");
}

}  // namespace
}  // namespace vt
