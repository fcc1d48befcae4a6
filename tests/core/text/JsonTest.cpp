#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <cmath>

using vt::JsonReader;
using vt::JsonValue;
using vt::JsonWriter;
using Kind = JsonValue::Kind;

namespace {

JsonValue parse(std::string_view text) {
    auto value = JsonReader::parseOnce(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? std::move(*value) : JsonValue::null();
}

}  // namespace

TEST(JsonReader, KeepsTheFourNumberKindsApart) {
    struct Case {
        const char* text;
        Kind kind;
    };
    const Case cases[] = {
        {"true", Kind::Bool},
        {"0", Kind::Int},
        {"-0", Kind::Int},
        {"9223372036854775807", Kind::Int},
        {"-9223372036854775808", Kind::Int},
        {"9223372036854775808", Kind::UInt},
        {"18446744073709551615", Kind::UInt},
        {"18446744073709551616", Kind::Double},
        {"-9223372036854775809", Kind::Double},
        {"1.0", Kind::Double},
        {"1e2", Kind::Double},
        {"-0.0", Kind::Double},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.text).kind(), c.kind) << c.text;
}

TEST(JsonReader, ReadsIntegersBeyond64BitsAsDoublesEvenInsideDocuments) {
    JsonValue v = parse(R"({"big":123456789012345678901234567890,"small":-9223372036854775808,"s":"99999999999999999999999"})");
    ASSERT_TRUE(v.find("big")->isDouble());
    EXPECT_DOUBLE_EQ(v.find("big")->asDouble(), 1.2345678901234568e29);
    ASSERT_TRUE(v.find("small")->isInt());
    EXPECT_EQ(v.find("small")->asInt(), INT64_MIN);
    EXPECT_EQ(*v.stringAt("s"), "99999999999999999999999");  // strings are left alone
}

TEST(JsonReader, LastDuplicateKeyWinsAtTheFirstPosition) {
    JsonValue v = parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_EQ(v.asObject().size(), 2u);
    EXPECT_EQ(v.asObject()[0].first, "a");
    EXPECT_EQ(v.asObject()[0].second.asInt(), 3);

    // Large objects take the indexed path.
    std::string text = "{";
    for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k7\":\"last\"}";
    JsonValue big = parse(text);
    EXPECT_EQ(big.asObject().size(), 40u);
    EXPECT_EQ(*big.stringAt("k7"), "last");
}

TEST(JsonReader, RefusesWhatIsNotOneValidDocument) {
    for (const char* text : {"", "1 2", "{", "[1,]", "{\"a\" 1}", "\"\\ud800\"", "\"\xff\"", "nul", "1e", "[1e400"}) {
        EXPECT_FALSE(JsonReader::parseOnce(text).has_value()) << text;
    }
}

// Python reads a number beyond the double range as an infinity, and one
// below it as zero; the document stays valid either way.
TEST(JsonReader, NumbersBeyondTheDoubleRangeReadAsInfinity) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"1e400", inf},         {"-1e400", -inf},       {"1.5E+309", inf},   {"123456789e301", inf},
        {"0.0001e313", inf},    {"1e-400", 0.0},        {"-1e-400", -0.0},   {"0.00001e-320", 0.0},
        {"1e99999999999", inf}, {"1e-99999999999", 0.0}, {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        const auto value = JsonReader::parseOnce(std::string("{\"x\":[") + c.text + "],\"s\":\"1e400\"}");
        ASSERT_TRUE(value.has_value()) << c.text;
        const JsonValue& number = value->arrayAt("x")->asArray().front();
        ASSERT_TRUE(number.isDouble()) << c.text;
        EXPECT_EQ(number.asDouble(), c.value) << c.text;
        EXPECT_EQ(std::signbit(number.asDouble()), std::signbit(c.value)) << c.text;
        EXPECT_EQ(*value->stringAt("s"), "1e400");  // strings are left alone
    }
    // A string that happens to spell the stand-in the reader uses stays a string.
    const auto tricky = JsonReader::parseOnce(R"({"a":"\u0001vt-infinity\u0001+","b":1e400,"c":18446744073709551616})");
    ASSERT_TRUE(tricky.has_value());
    EXPECT_EQ(*tricky->stringAt("a"), "\x01vt-infinity\x01+");
    EXPECT_EQ(tricky->find("b")->asDouble(), inf);
    EXPECT_EQ(tricky->find("c")->asDouble(), 18446744073709551616.0);
}

TEST(JsonReader, ReaderIsReusable) {
    JsonReader reader;
    for (int i = 0; i < 3; ++i) {
        auto v = reader.parse(R"({"type":"message","n":[1,2.5,"x",null,false]})");
        ASSERT_TRUE(v);
        EXPECT_EQ(*v->stringAt("type"), "message");
        EXPECT_EQ(v->arrayAt("n")->asArray().size(), 5u);
        EXPECT_FALSE(reader.parse("{").has_value());
    }
}

// parsePadded reads a text in place: whatever follows it in the buffer (the
// next line of a file, say) must never become part of the value.
TEST(JsonReader, PaddedParseSeesOnlyItsText) {
    struct Case {
        std::string_view text;
        std::string_view after;
        bool valid;
    };
    const Case cases[] = {
        {"12", "345", true},
        {"{\"a\":\"x", "\"}", false},
        {"[1,2]", ",3]", true},
        {"{\"n\":18446744073709551616}", "0", true},  // the widened retry reads a copy
        {"tru", "e", false},
    };
    JsonReader reader;
    for (const Case& c : cases) {
        std::string buffer(c.text);
        buffer.append(c.after);
        buffer.append(JsonReader::kPadding, ' ');
        const auto padded = reader.parsePadded(std::string_view(buffer).substr(0, c.text.size()));
        const auto copied = reader.parse(c.text);
        ASSERT_EQ(padded.has_value(), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(*padded, *copied) << c.text;
        }
    }
}

TEST(JsonReader, SelectionBuildsOnlyTheNamedMembersAtEachLevel) {
    using Selection = JsonReader::Selection;
    using Member = JsonReader::SelectedMember;
    constexpr std::string_view blockMembers[] = {"text"};
    const Selection blocks{blockMembers, {}, nullptr};
    const Selection content{{}, {}, &blocks};
    const Member inner[] = {{"content", &content}};
    constexpr std::string_view topMembers[] = {"type", "content", "missing"};
    const Selection top{topMembers, inner, nullptr};
    const Member nested[] = {{"message", &top}};
    constexpr std::string_view rootMembers[] = {"message", "type"};
    const Selection root{rootMembers, nested, nullptr};

    const std::string text =
        R"({"type":"t","drop":[1,2],"message":{"type":"m","other":{"a":1},"content":[{"text":"x","drop":2},"s",[{"text":"y","drop":3}]]},"type":"u"})"
        "                                                                ";
    JsonReader reader;
    const JsonReader::Bounded read =
        reader.parsePaddedWithin(std::string_view(text).substr(0, text.find_last_of('}') + 1), JsonReader::kUnbounded,
                                 &root);
    ASSERT_TRUE(read.value);
    // Kept members keep their order and the last duplicate's value; inner
    // arrays of a selected array are built whole.
    EXPECT_EQ(JsonWriter::write(*read.value),
              R"({"type":"u","message":{"type":"m","content":[{"text":"x"},"s",[{"text":"y","drop":3}]]}})");
    // Members left out are still parsed: a broken one fails the whole text.
    EXPECT_FALSE(reader.parseWithin(R"({"type":"t","drop":[1,,2]})", JsonReader::kUnbounded, &root).value);
}

// The bound counts what the parse really holds: the parser's buffers, worked
// out from the text, and each block the value takes from the allocator.
TEST(JsonReader, BoundedParseCountsWhatTheValueTakesAndStopsPastTheBound) {
    std::string text = "[";
    for (int i = 0; i < 20000; ++i) text += (i ? ",\"" : "\"") + std::string("item number ") + std::to_string(i) + " of many\"";
    text += "]";
    JsonReader reader;
    const JsonReader::Bounded unbounded = reader.parseWithin(text, size_t{1} << 30);
    ASSERT_TRUE(unbounded.value);
    EXPECT_FALSE(unbounded.tooLarge);
    const size_t parser = JsonReader::parserBytes(text);
    // 20,000 strings of 21 to 25 bytes: each a 40-byte value in one block
    // and a block of 32 or 48 bytes of its own.
    const size_t value = unbounded.held - parser;
    EXPECT_GE(value, 20000u * (40 + 32));
    EXPECT_LE(value, 20000u * (40 + 48) + 4096);
    // The parser's share: four bytes per structural, eight per tape slot and
    // each string with its length and end marker.
    EXPECT_GE(parser, 20000u * (2 * 4 + 8 + 5 + 20));

    const JsonReader::Bounded refused = reader.parseWithin(text, unbounded.held - 1);
    EXPECT_TRUE(refused.tooLarge);
    EXPECT_FALSE(refused.value);
    EXPECT_GT(refused.held, unbounded.held - 1);
    const JsonReader::Bounded fits = reader.parseWithin(text, unbounded.held);
    EXPECT_TRUE(fits.value);
    // Refused before parsing at all when the parser's buffers alone are too much.
    const JsonReader::Bounded early = reader.parseWithin(text, parser / 2);
    EXPECT_TRUE(early.tooLarge);
    EXPECT_GE(early.held, parser);
}

TEST(JsonValue, TypedLookupsTreatOtherKindsAsAbsent) {
    JsonValue v = parse(R"({"s":"x","n":5,"u":18446744073709551615,"d":1.5,"b":true,"o":{},"a":[],"z":null})");
    EXPECT_EQ(v.stringAt("n"), nullptr);
    EXPECT_EQ(v.objectAt("a"), nullptr);
    EXPECT_NE(v.objectAt("o"), nullptr);
    EXPECT_EQ(v.int64At("n"), 5);
    EXPECT_EQ(v.int64At("u"), std::nullopt);
    EXPECT_EQ(v.numberAt("d"), 1.5);
    EXPECT_EQ(v.boolAt("b"), true);
    EXPECT_EQ(v.boolAt("n"), std::nullopt);
    EXPECT_EQ(v.optionalStringAt("z"), std::nullopt);
    EXPECT_EQ(v.find("missing"), nullptr);
}

TEST(JsonValue, CopiesDoNotShareEdits) {
    JsonValue a = parse(R"({"list":[1]})");
    JsonValue b = a;
    b.asObject()[0].second.asArray().push_back(JsonValue::integer(2));
    EXPECT_EQ(a.arrayAt("list")->asArray().size(), 1u);
    EXPECT_EQ(b.arrayAt("list")->asArray().size(), 2u);
    EXPECT_FALSE(a == b);
}

TEST(JsonWriter, WritesCompactTextThatReadsBack) {
    const char* text = R"({"b":[1,-2,18446744073709551615,1.5,true,null],"a":"é \"q\" \\ / \n\t\u0001"})";
    JsonValue v = parse(text);
    EXPECT_EQ(JsonWriter::write(v), R"({"b":[1,-2,18446744073709551615,1.5,true,null],"a":"é \"q\" \\ / \n\t\u0001"})");
    EXPECT_EQ(JsonWriter::write(v, {.sortKeys = true, .escapeSlash = true}),
              R"({"a":"é \"q\" \\ \/ \n\t\u0001","b":[1,-2,18446744073709551615,1.5,true,null]})");
    EXPECT_EQ(parse(JsonWriter::write(v)), v);
}

TEST(JsonWriter, NonFiniteDoublesBecomeNull) {
    EXPECT_EQ(JsonWriter::write(JsonValue::number(NAN)), "null");
    EXPECT_EQ(JsonWriter::write(JsonValue::number(0.1)), "0.1");
}
