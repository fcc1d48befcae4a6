// An object of keys made to share one value of std::hash parses in about the
// time of one of ordinary keys: every parse that folds repeated keys through a
// table, on JSON text written the way a hostile file would.

#include "text/EcmaJson.h"
#include "text/EcmaString.h"
#include "text/JsonReader.h"

#include "support/CollidingKeys.h"
#include "support/CostRatio.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vt {
namespace {

using test::CollidingKeys;
using test::CostRatio;

constexpr int kSegments = 15;  // 32,768 keys
constexpr double kBound = 8;   // one table walk per key is about 1; a flooded table, thousands

// `{"k0":0,"k1":1,…,"k0":-1}`: every key once, then the first again, whose
// last value wins in its first place.
template <class Key>
std::string objectOf(const std::vector<Key>& keys) {
    const auto utf8 = [](const Key& key) {
        if constexpr (std::is_same_v<Key, std::string>) return key;
        else return EcmaString::toUtf8(key);
    };
    std::string text = "{";
    for (size_t i = 0; i < keys.size(); ++i) text += CollidingKeys::jsonString(utf8(keys[i])) + ":" + std::to_string(i) + ",";
    return text + CollidingKeys::jsonString(utf8(keys[0])) + ":-1}";
}

// A parse of one object, checked: its members in order, the repeated key in
// its first place with its last value.
struct Parse {
    const char* name;
    bool wide;  // keys read as UTF-16 (ECMAScript rules) rather than UTF-8
    std::function<void(const std::string& text, size_t keys, const std::string& firstKey)> run;
};

void expectEcmaObject(const std::optional<EcmaValue>& value, size_t keys, const std::string& firstKey) {
    ASSERT_TRUE(value && value->isObject());
    const EcmaValue::Object& members = value->members();
    ASSERT_EQ(members.size(), keys);
    EXPECT_EQ(EcmaString::toUtf8(members.front().first), firstKey);
    EXPECT_EQ(members.front().second.asNumber(), -1);
    EXPECT_EQ(members.back().second.asNumber(), static_cast<double>(keys - 1));
}

const Parse kParses[] = {
    {"EcmaJson::parse", true,
     [](const std::string& text, size_t keys, const std::string& firstKey) {
         expectEcmaObject(EcmaJson::parse(EcmaString::fromUtf8(text)), keys, firstKey);
     }},
    {"EcmaJson::parseUtf8", true,
     [](const std::string& text, size_t keys, const std::string& firstKey) {
         expectEcmaObject(EcmaJson::parseUtf8(text), keys, firstKey);
     }},
    {"JsonReader::parse", false,
     [](const std::string& text, size_t keys, const std::string& firstKey) {
         const std::optional<JsonValue> value = JsonReader::parseOnce(text);
         ASSERT_TRUE(value && value->isObject());
         const JsonMembers& members = value->asObject();
         ASSERT_EQ(members.size(), keys);
         EXPECT_EQ(members.front().first, firstKey);
         EXPECT_EQ(members.front().second.asInt(), -1);
         EXPECT_EQ(members.back().second.asInt(), static_cast<int64_t>(keys - 1));
     }},
};

TEST(FloodedKeys, OneObjectParsesInTheTimeOfOrdinaryKeys) {
    const std::vector<std::u16string> wide = CollidingKeys::utf16(kSegments);
    const std::vector<std::string> narrow = CollidingKeys::utf8(kSegments);
    for (const Parse& parse : kParses) {
        SCOPED_TRACE(parse.name);
        std::string flooded, ordinary, firstFlooded, firstOrdinary;
        if (parse.wide) {
            const auto plain = CollidingKeys::ordinaryUtf16(wide.size(), wide[0].size());
            flooded = objectOf(wide);
            ordinary = objectOf(plain);
            firstFlooded = EcmaString::toUtf8(wide[0]);
            firstOrdinary = EcmaString::toUtf8(plain[0]);
        } else {
            const auto plain = CollidingKeys::ordinaryUtf8(narrow.size(), narrow[0].size());
            flooded = objectOf(narrow);
            ordinary = objectOf(plain);
            firstFlooded = narrow[0];
            firstOrdinary = plain[0];
        }
        const size_t keys = wide.size();
        const double ratio = CostRatio::of([&] { parse.run(flooded, keys, firstFlooded); },
                                           [&] { parse.run(ordinary, keys, firstOrdinary); });
        ::testing::Test::RecordProperty(std::string(parse.name) + " ratio_x1000", static_cast<int>(ratio * 1000));
        EXPECT_LT(ratio, kBound) << "the flooded object against ordinary keys";
    }
}

}  // namespace
}  // namespace vt
