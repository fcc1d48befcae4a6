// JSON.parse / JSON.stringify rules that hostile or odd input must not break.

#include "text/EcmaJson.h"
#include "text/EcmaString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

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

TEST(EcmaJson, RepeatedKeysKeepTheirFirstPlaceAndLastValueInObjectsOfAnySize) {
    for (int count : {3, 24, 25, 60}) {
        std::string text = "{";
        std::string expected = "{";
        for (int i = 0; i < count; ++i) {
            text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
            const int value = i == 0 ? 1000 : i == count - 1 ? 1002 : i == count / 2 ? 1001 : i;
            expected += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(value);
        }
        text += ",\"k" + std::to_string(count / 2) + "\":1001,\"k0\":1000,\"k" + std::to_string(count - 1) + "\":1002,\"7\":7}";
        expected += "}";
        expected.insert(1, "\"7\":7,");
        EXPECT_EQ(roundTrip(EcmaString::fromUtf8(text)), expected) << count;
    }
}

// Parsing UTF-8 bytes directly must give exactly what parsing their UTF-16
// decoding gives, malformed bytes (each maximal subpart one U+FFFD) included.
TEST(EcmaJson, Utf8ParseEqualsParseOfTheDecodedText) {
    const std::vector<std::string> pieces = {
        "{", "}", "[", "]", ",", ":", "\"", "\"a\"", "\"k\":", " ", "\n", "1", "-0.5e3", "true", "null", "fals",
        "\\", "\\u00e9", "\\ud83d", "\\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82",
        "\xF0\x9F", "\xFF", "\x80", "\xED\xA0\x80", "\xC0\xAF", "\x01", "x"};
    std::mt19937 random(4242);
    int valid = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(1, 12)(random);
        if (i % 2) text = "{\"s\":\"";
        for (int k = 0; k < count; ++k) text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
        if (i % 2) text += "\"}";
        const std::optional<EcmaValue> direct = EcmaJson::parseUtf8(text);
        const std::optional<EcmaValue> decoded = EcmaJson::parse(EcmaString::fromUtf8(text));
        ASSERT_EQ(direct, decoded) << text;
        valid += direct.has_value();
    }
    EXPECT_GT(valid, 2000);
}

// Text pulled from a reader a few bytes at a time reads exactly as the whole
// text does: strings, escapes, numbers, literals and UTF-8 sequences (valid or
// not) cut at every place, whole trees and element by element alike.
TEST(EcmaJson, TextPulledInPiecesReadsAsTheWhole) {
    const std::vector<std::string> pieces = {
        "\"caf\xC3\xA9\"", "\"\\u00e9\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80 \xE2\x82\xAC\"", "\"\xF0\x9F\xFF\x80\"",
        "\"\xED\xA0\x80\xC0\xAF\"", "-12.5e+3", "0", "1e400", "true", "false", "null", "{\"k\":[1,{\"x\":\"y\"}]}",
        "[]", "{}", "\"a\\\"b\\\\c\\/d\\n\"", "\"x\\q\"", "tru", "[1,]", "\"\x01\""};
    std::mt19937 random(99);
    for (int i = 0; i < 4000; ++i) {
        std::string text = "[";
        const int count = std::uniform_int_distribution<int>(0, 6)(random);
        for (int k = 0; k < count; ++k) {
            if (k) text += i % 7 ? "," : " , ";
            text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
        }
        text += "]";
        const size_t step = 1 + static_cast<size_t>(i % 5);
        auto readerOf = [&text, step] {
            return EcmaJson::Reader([&text, step, at = size_t{0}](char* buffer, size_t size) mutable {
                const size_t n = std::min({size, step, text.size() - at});
                std::memcpy(buffer, text.data() + at, n);
                at += n;
                return n;
            });
        };
        MemoryBudget budget;
        ASSERT_EQ(EcmaJson::parseUtf8(readerOf(), budget), EcmaJson::parseUtf8(text)) << text;
        std::vector<EcmaValue> whole, pulled;
        const bool wholeOk = EcmaJson::forEachElementUtf8(text, [&](EcmaValue&& v) { whole.push_back(std::move(v)); return true; });
        const bool pulledOk = EcmaJson::forEachElementUtf8(readerOf(), [&](EcmaValue&& v) { pulled.push_back(std::move(v)); return true; }, budget);
        ASSERT_EQ(pulledOk, wholeOk) << text;
        ASSERT_EQ(pulled, whole) << text;
        EXPECT_EQ(budget.held(), 0u);
    }
}

// A text whose values would hold more than the budget fails with the budget
// marked exceeded, which tells it apart from invalid JSON; each element of an
// array read element by element counts only while it is held.
TEST(EcmaJson, BudgetCountsWhatTheValuesHold) {
    std::string zeros = "[";
    for (int i = 0; i < 100000; ++i) zeros += "0,";
    zeros += "0]";
    MemoryBudget small(1 << 20);
    EXPECT_FALSE(EcmaJson::parseUtf8(zeros, small));
    EXPECT_TRUE(small.exceeded());
    MemoryBudget enough(16 << 20);
    EXPECT_TRUE(EcmaJson::parseUtf8(zeros, enough));
    EXPECT_FALSE(enough.exceeded());
    EXPECT_EQ(enough.held(), 0u);  // given back once parsed

    MemoryBudget invalid(1 << 20);
    EXPECT_FALSE(EcmaJson::parseUtf8("[0,", invalid));
    EXPECT_FALSE(invalid.exceeded());

    std::string rows = "[";
    for (int i = 0; i < 2000; ++i) rows += std::string(i ? "," : "") + "[" + std::string(zeros.begin() + 1, zeros.begin() + 2001) + "0]";
    rows += "]";
    MemoryBudget perElement(1 << 20);
    size_t count = 0;
    EXPECT_TRUE(EcmaJson::forEachElementUtf8(rows, [&](EcmaValue&&) { return ++count > 0; }, perElement));
    EXPECT_EQ(count, 2000u);

    // Long strings first draw on the text allowance.
    const std::string text = "[\"" + std::string(4 << 20, 'x') + "\"]";
    MemoryBudget noText(1 << 20);
    EXPECT_FALSE(EcmaJson::parseUtf8(text, noText));
    EXPECT_TRUE(noText.exceeded());
    MemoryBudget withText(1 << 20, 16 << 20);
    EXPECT_TRUE(EcmaJson::parseUtf8(text, withText));
}

// Strings are written in runs; every special unit at every offset of a run
// must still be escaped (or encoded) on its own.
TEST(EcmaJson, QuotedStringsEscapeEveryUnitWhereverItStands) {
    const std::vector<std::pair<std::u16string, std::string>> specials = {
        {u"\"", "\\\""}, {u"\\", "\\\\"}, {u"\n", "\\n"}, {u"\x01", "\\u0001"}, {u"\x1f", "\\u001f"},
        {u"\x7f", "\x7f"}, {u"\u00e9", "\xC3\xA9"}, {u"\u8000", "\xE8\x80\x80"}, {u"\xdc00", "\\udc00"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"}, {u" ", " "}, {u"~", "~"}};
    for (size_t length = 0; length < 20; ++length) {
        for (size_t at = 0; at <= length; ++at) {
            for (const auto& [unit, written] : specials) {
                std::u16string text(length, u'a');
                text.insert(at, unit);
                std::string expected = "\"" + std::string(at, 'a') + written + std::string(length - at, 'a') + "\"";
                std::string out;
                EcmaJson::appendQuoted(out, text);
                ASSERT_EQ(out, expected) << length << " " << at;
            }
        }
    }
}

// A long string goes out in blocks and, when its units are counted, in
// pieces: the same JSON as each character written alone, wherever a block or
// a piece ends (a surrogate pair is never cut), with every unit counted.
TEST(EcmaJson, ALongStringWrittenInPiecesIsTheSameJson) {
    const std::vector<std::u16string> characters = {u"a", u"\"", u"\x01", u"\u00e9", u"\u8000", u"\U0001F600",
                                                    std::u16string(1, u'\xd800'), std::u16string(1, u'\xdc00'), u" "};
    std::u16string text;
    std::string expected = "\"";
    uint32_t seed = 1;
    while (text.size() < 3 * EcmaJson::kWritePieceUnits) {
        seed = seed * 1103515245 + 12345;
        const std::u16string& c = characters[(seed >> 16) % characters.size()];
        // A lone lead followed by a lone trail would make a pair: keep them apart.
        if (!text.empty() && text.back() == u'\xd800' && c.front() == u'\xdc00') continue;
        text += c;
        std::string alone;
        EcmaJson::appendQuoted(alone, c);
        expected += alone.substr(1, alone.size() - 2);
    }
    expected += "\"";
    std::string whole;
    EcmaJson::appendQuoted(whole, text);
    EXPECT_EQ(whole, expected);

    std::vector<size_t> pieces;
    const EcmaJson::Written written = [&](size_t units) { pieces.push_back(units); };
    std::string counted;
    EcmaJson::appendQuoted(counted, text, &written);
    EXPECT_EQ(counted, expected);
    size_t total = 0;
    for (size_t units : pieces) {
        total += units;
        EXPECT_LE(units, EcmaJson::kWritePieceUnits + 1);
    }
    EXPECT_EQ(total, text.size());
    EXPECT_GE(pieces.size(), 3u);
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

// A parse tells why it gave nothing, read whole or element by element alike:
// a container opened past the depth limit, or a break in the grammar; a read
// the caller stopped is neither. It tells the values it read, containers and
// scalars, so that a caller can bound its work.
TEST(EcmaJson, AParseTellsWhyItStoppedAndWhatItRead) {
    const std::string deep =
        "[1," + std::string(EcmaJson::kMaxDepth, '[') + std::string(EcmaJson::kMaxDepth, ']') + "]";
    struct Case {
        const char* name;
        std::string text;
        bool tooDeep;
        bool invalid;
        uint64_t values;  // begun, whole or streamed
    };
    const Case cases[] = {
        {"valid", R"([1,[2,3],{"a":4}])", false, false, 7},
        {"a break at the end", "[1,2,x", false, true, 4},
        {"text after the array", "[1] 2", false, true, 2},
        {"nesting past the limit after values", deep, true, false, 2 + EcmaJson::kMaxDepth},
        {"nesting past the limit, then a break", std::string(EcmaJson::kMaxDepth + 1, '[') + "x", true, false,
         EcmaJson::kMaxDepth + 1},
        {"nesting to the limit, then a break", std::string(EcmaJson::kMaxDepth, '[') + "x", false, true,
         EcmaJson::kMaxDepth + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto readerOf = [&c] {
            return EcmaJson::Reader([&c, at = size_t{0}](char* buffer, size_t size) mutable {
                const size_t n = std::min(size, c.text.size() - at);
                std::memcpy(buffer, c.text.data() + at, n);
                at += n;
                return n;
            });
        };
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(streamed ? "element by element" : "whole");
            MemoryBudget budget;
            uint64_t values = 0;
            EcmaJson::Watch watch;
            watch.onValues = [&values](const EcmaJson::Counts& read) { values += read.values; };
            const bool read = streamed ? EcmaJson::forEachElementUtf8(readerOf(), [](EcmaValue&&) { return true; },
                                                                      budget, &watch)
                                       : EcmaJson::parseUtf8(readerOf(), budget, &watch).has_value();
            EXPECT_EQ(read, !c.tooDeep && !c.invalid);
            EXPECT_EQ(watch.tooDeep, c.tooDeep);
            EXPECT_EQ(watch.invalid, c.invalid);
            EXPECT_EQ(values, c.values);
        }
    }
    MemoryBudget budget;
    EcmaJson::Watch stopped;
    const std::string text = "[1,2,3]";
    EXPECT_FALSE(EcmaJson::forEachElementUtf8(
        EcmaJson::Reader([&text, at = size_t{0}](char* buffer, size_t size) mutable {
            const size_t n = std::min(size, text.size() - at);
            std::memcpy(buffer, text.data() + at, n);
            at += n;
            return n;
        }),
        [](EcmaValue&&) { return false; }, budget, &stopped));
    EXPECT_FALSE(stopped.tooDeep);
    EXPECT_FALSE(stopped.invalid);
}

// The members of one object, `keys` distinct keys (half of them array indexes,
// in scrambled order), and the same members each in an object of its own in
// an array: as much text and as many values, but no key to set among others.
std::pair<std::u16string, std::u16string> oneObjectAndManyObjects(int keys) {
    std::u16string one = u"{";
    std::u16string many = u"[";
    for (int i = 0; i < keys; ++i) {
        const std::string key = (i % 2 ? "k" : "") + std::to_string(static_cast<int64_t>(i) * 7919 % keys);
        const std::u16string member = u"\"" + EcmaString::fromUtf8(key) + u"\":1";
        one += (i ? u"," : u"") + member;
        many += (i ? u",{" : u"{") + member + u"}";
    }
    return {one + u"}", many + u"]"};
}

// Processor time of this thread: a loaded machine delays a parse, it does not
// make it do more work.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Setting each key among those before it must not look at them all: with
// 200,000 keys that would be some twenty thousand million comparisons, a
// hundred times the work of the parse itself. The object is timed against the
// same members in objects of their own, in the same run (the best of a few
// rounds each), so that neither the machine's speed nor its load decides.
TEST(EcmaJson, ManyKeysParseInLinearTime) {
    const int keys = 200000;
    const auto [one, many] = oneObjectAndManyObjects(keys);
    const auto parseSeconds = [](const std::u16string& text) {
        const double start = threadSeconds();
        const auto value = EcmaJson::parse(text);
        const double seconds = threadSeconds() - start;
        EXPECT_TRUE(value);
        return std::pair(seconds, value);
    };
    double bestOne = std::numeric_limits<double>::infinity();
    double bestMany = bestOne;
    for (int round = 0; round < 3; ++round) {
        const auto [oneSeconds, object] = parseSeconds(one);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->members().size(), static_cast<size_t>(keys));
        EXPECT_EQ(object->members().front().first, u"0") << "index keys first";
        bestOne = std::min(bestOne, oneSeconds);
        bestMany = std::min(bestMany, parseSeconds(many).first);
    }
    const double ratio = bestOne / std::max(bestMany, 1e-6);
    ::testing::Test::RecordProperty("ratio_x1000", static_cast<int>(ratio * 1000));
    EXPECT_LT(ratio, 10.0) << "one object: " << bestOne << " s; the same members in their own objects: " << bestMany
                           << " s";
}

}  // namespace
}  // namespace vt
