// JSON.parse / JSON.stringify rules that hostile or odd input must not break.

#include "text/EcmaJson.h"
#include "text/EcmaString.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vt {
namespace {

std::string roundTrip(std::u16string_view text) {
    auto value = EcmaJson::parse(text);
    return value ? EcmaJson::stringify(*value) : "error";
}

TEST(EcmaJson, KeyOrderDuplicatesAndSurrogates) {
    EXPECT_EQ(roundTrip(u"{\"b\":1,\"2\":2,\"a\":3,\"1\":4,\"b\":5,\"4294967295\":6,\"4294967294\":7,\"01\":8}"),
              "{\"1\":4,\"2\":2,\"4294967294\":7,\"b\":5,\"a\":3,\"4294967295\":6,\"01\":8}");
    EXPECT_EQ(roundTrip(u"\"\\ud800x\\udc00\\ud83d\\ude00\u2028\\u0001\u00e9\""),
              "\"\\ud800x\\udc00\xF0\x9F\x98\x80\xE2\x80\xA8\\u0001\xC3\xA9\"");
    EXPECT_EQ(roundTrip(u"[1e21,1e-7,123e-20,-0,0.1,1.5e300,5e-324,1e400]"),
              "[1e+21,1e-7,1.23e-18,0,0.1,1.5e+300,5e-324,null]");
    EXPECT_EQ(roundTrip(u"\uFEFF{}"), "error");
    EXPECT_EQ(roundTrip(u" {} x"), "error");
}

TEST(EcmaJson, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    std::u16string ok = std::u16string(EcmaJson::kMaxDepth, u'[') + std::u16string(EcmaJson::kMaxDepth, u']');
    EXPECT_TRUE(EcmaJson::parse(ok));
    std::u16string deep(1000000, u'[');
    EXPECT_FALSE(EcmaJson::parse(deep));
    std::u16string objects;
    for (int i = 0; i < 200000; ++i) objects += u"{\"a\":";
    EXPECT_FALSE(EcmaJson::parse(objects));
}

TEST(EcmaJson, ManyKeysParseInLinearTime) {
    std::u16string text = u"{";
    for (int i = 0; i < 200000; ++i) {
        std::string key = (i % 2 ? "k" : "") + std::to_string(i * 7919 % 200000);
        text += (i ? u",\"" : u"\"") + EcmaString::fromUtf8(key) + u"\":1";
    }
    text += u"}";
    auto start = std::chrono::steady_clock::now();
    auto value = EcmaJson::parse(text);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(value);
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(value->members().front().first, u"0");
}

}  // namespace
}  // namespace vt
