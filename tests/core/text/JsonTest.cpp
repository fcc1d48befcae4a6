#include "text/JsonReader.h"
#include "text/JsonWriter.h"
#include "text/Py.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using vt::JsonReader;
using vt::JsonValue;
using vt::JsonView;
using vt::JsonWriter;
using Kind = JsonValue::Kind;

namespace {

JsonValue parse(std::string_view text) {
    auto value = JsonReader::parseOnce(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? std::move(*value) : JsonValue::null();
}

// A JSON string spelling every control character U+0001 to U+001F as an
// escape, lower-case hex digits or upper-case ones.
std::string everyControlEscape(bool upper) {
    std::string text = "\"";
    for (int c = 1; c < 0x20; ++c) {
        char escape[8];
        std::snprintf(escape, sizeof escape, upper ? "\\u%04X" : "\\u%04x", c);
        text += escape;
    }
    return text + "\"";
}

// json.dumps(json.loads(text), sort_keys=True) of each text, by python3, or
// nothing when python3 cannot be run.
std::optional<std::vector<std::string>> pythonDumps(const std::vector<std::string>& texts) {
    char pattern[] = "/tmp/vt-json-oracle-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return std::nullopt;
    const std::filesystem::path dir = pattern;
    {
        std::ofstream input(dir / "in.txt", std::ios::binary);
        for (const std::string& text : texts) input << text << "\n";
    }
    const std::string command = "python3 -c 'import json,sys\nfor line in open(sys.argv[1],encoding=\"utf-8\"):"
                                " print(json.dumps(json.loads(line), sort_keys=True))' '" +
                                (dir / "in.txt").string() + "' 2>/dev/null";
    std::vector<std::string> answers;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::string output;
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
        const int status = ::pclose(pipe);
        for (size_t start = 0; status == 0 && start < output.size();) {
            const size_t end = output.find('\n', start);
            answers.push_back(output.substr(start, end - start));
            start = end == std::string::npos ? output.size() : end + 1;
        }
    }
    std::filesystem::remove_all(dir);
    if (answers.size() != texts.size()) return std::nullopt;
    return answers;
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

// The stand-in for a number beyond the double range must never run out or be
// taken for something the text spells: a line spelling every control escape,
// and numbers beyond the range anywhere a value may stand, read as CPython
// reads them.
TEST(JsonReader, InfinitiesReadAsPythonReadsThemWhateverTheStringsSpell) {
    const std::string lower = everyControlEscape(false);
    const std::string upper = everyControlEscape(true);
    std::string many = "[";
    for (int i = 0; i < 300; ++i) many += std::string(i ? "," : "") + (i % 3 ? "1e400" : i % 2 ? "-1e999" : "7");
    many += "]";
    const std::vector<std::string> texts = {
        // The line of the report: every escape, then a number beyond the range.
        R"({"type":"user","x":)" + lower + R"(,"n":1e400,"message":{"role":"user","content":"hello there"}})",
        "{\"x\":" + upper + ",\"n\":-1e400}",
        "{" + lower + ":1e400," + upper + ":[-1e400," + lower + "]}",
        R"({"1e400":1e400,"-1e400":"-1e400","0.0 ":0.0,"n":[1e400,[-1e400,{"k":1e309}],-0.0,1e-400]})",
        R"({"a":{"b":{"c":[[[1E+400]]]}},"d":1.5e308,"e":-1e400,"f":"\u0001vt-infinity\u0001+"})",
        R"({"s":"\"1e400\\","t":1e400,"u":"\\","v":-1e-400,"w":-1e400})",
        "[" + lower + "," + upper + ",1e400,\"\\u0000\",-1e400]",
        many,
        "1e400",
        "-1e400",
        R"([0,1e400,0.0,-1e400,true,null,1e400])",
    };
    JsonReader reader;
    std::vector<std::string> mine;
    for (const std::string& text : texts) {
        const auto value = reader.parse(text);
        ASSERT_TRUE(value.has_value()) << text;
        std::string fromValue;
        vt::Py::dump(&*value, fromValue, 1 << 20);
        const JsonView view = reader.view(text);
        ASSERT_TRUE(view) << text;
        std::string fromView;
        vt::Py::dump(view, fromView, 1 << 20);
        EXPECT_EQ(fromView, fromValue) << text;
        mine.push_back(fromValue);
    }
    // The line of the report, by hand: the number is an infinity, the string
    // keeps every character.
    const auto line = reader.parse(texts[0]);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->find("n")->asDouble(), std::numeric_limits<double>::infinity());
    std::string controls;
    for (char c = 1; c < 0x20; ++c) controls += c;
    EXPECT_EQ(*line->stringAt("x"), controls);
    EXPECT_EQ(*line->objectAt("message")->stringAt("content"), "hello there");
    EXPECT_NE(mine[7].find("-Infinity"), std::string::npos);

    // Invalid texts stay invalid once their numbers are stood in for, and
    // a malformed literal never turns into a number.
    for (const char* text : {"[1e400e5]", "[1e400.5]", "[1e4001e400]", "{\"a\":1e400 1}", "[1e400-1]", "[x1e400]",
                             "[--1e400, 1e400, 0.0]", "[01e400]", "[-01e400]", "[1.e400]", "[1e400x]", "[-1e400:1]",
                             "[-, 1e400]", "[00, 18446744073709551616]", "[1e+, 1e400]"}) {
        EXPECT_FALSE(reader.parse(text).has_value()) << text;
    }

    const auto python = pythonDumps(texts);
    if (!python) GTEST_SKIP() << "python3 is not available";
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(mine[i], (*python)[i]) << texts[i];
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
        EXPECT_EQ(static_cast<bool>(reader.viewPaddedWithin(std::string_view(buffer).substr(0, c.text.size()),
                                                            JsonReader::kUnbounded).value),
                  c.valid)
            << c.text;
    }
}

// A view reads as the decoded value does: the same kinds, the last member of
// a name given twice, numbers beyond 64 bits or the double range.
TEST(JsonView, ReadsAsTheDecodedValue) {
    const char* texts[] = {
        R"({"a":1,"b":[true,null,-2,18446744073709551615,1.5,-0.0],"a":{"x":"y","x":[]},"c":"\u00e9\n"})",
        R"({"big":123456789012345678901234567890,"inf":-1e400,"s":"\u0001vt-infinity\u0001+","t":"1e400"})",
        R"([{"k":1,"k":2},"s",[],{}])",
        R"("text")",
        "0",
        "null",
    };
    JsonReader reader;
    for (const char* text : texts) {
        const JsonValue value = parse(text);
        const JsonView view = reader.view(text);
        ASSERT_TRUE(view) << text;
        EXPECT_EQ(view.kind(), value.kind()) << text;
        std::string fromView;
        std::string fromValue;
        vt::Py::dump(view, fromView, 1 << 20);
        vt::Py::dump(&value, fromValue, 1 << 20);
        EXPECT_EQ(fromView, fromValue) << text;
    }
    const JsonView inf = reader.view("[1e400,-1e400]");
    std::vector<double> numbers;
    for (const JsonView number : inf.asArray()) numbers.push_back(number.asDouble());
    EXPECT_EQ(numbers, (std::vector<double>{INFINITY, -INFINITY}));
}

TEST(JsonView, LookupsTreatOtherKindsAndAbsentValuesAsAbsent) {
    JsonReader reader;
    const JsonView v = reader.view(R"({"s":"x","n":5,"o":{"k":"first","k":"last"},"a":[1],"z":null})");
    EXPECT_EQ(v.stringAt("s"), "x");
    EXPECT_EQ(v.stringAt("n"), std::nullopt);
    EXPECT_FALSE(v.objectAt("a"));
    EXPECT_EQ(v.objectAt("o")->stringAt("k"), "last");
    EXPECT_TRUE(v.find("z"));
    EXPECT_TRUE(v.find("z")->isNull());
    EXPECT_FALSE(v.find("missing"));
    EXPECT_TRUE(v.find("missing")->isNull());
    EXPECT_FALSE(v.find("missing")->find("deeper"));  // chains of look-ups need no checks
    EXPECT_FALSE(v.find("s")->find("x"));
    EXPECT_FALSE(reader.view("{"));
    EXPECT_FALSE(reader.view("\"\\ud800\""));
}

// Objects looked into are indexed a few at a time; one with too many names
// to index is walked instead, and must leave the others' indexes as they were.
TEST(JsonView, LookupsStayRightAcrossManyObjectsAndOneTooLargeToIndex) {
    std::string big = R"({"k":"big")";
    for (int i = 0; i < 40; ++i) big += ",\"m" + std::to_string(i) + "\":" + std::to_string(i);
    big += R"(,"m7":"last"})";
    const std::string text = R"({"a":{"k":"a"},"b":{"k":"b"},"c":{"k":"c"},"big":)" + big + R"(,"d":{"k":"d"}})";
    JsonReader reader;
    const JsonView root = reader.view(text);
    ASSERT_TRUE(root);
    for (int round = 0; round < 3; ++round) {
        for (const char* name : {"a", "b", "c", "big", "d"}) {
            EXPECT_EQ(root.find(name)->stringAt("k"), name == std::string("big") ? "big" : name) << name;
            EXPECT_TRUE(root.find(name)) << name;
        }
        EXPECT_EQ(root.find("big")->stringAt("m7"), "last");
        EXPECT_EQ(root.find("big")->find("m39")->asInt(), 39);
        EXPECT_FALSE(root.find("big")->find("m40"));
        EXPECT_FALSE(root.find("m7"));
    }
}

// A bounded parse counts the parser's buffers, worked out from the text, and
// the text it owns, and refuses before parsing once they would pass the bound.
TEST(JsonReader, BoundedViewCountsWhatTheParseHolds) {
    std::string text = "[";
    for (int i = 0; i < 20000; ++i) text += (i ? ",\"" : "\"") + std::string("item number ") + std::to_string(i) + " of many\"";
    text += "]";
    const size_t parser = JsonReader::parserBytes(text);
    // Four bytes per structural, eight per tape slot and each string with
    // its length and end marker.
    EXPECT_GE(parser, 20000u * (2 * 4 + 8 + 5 + 20));
    JsonReader reader;
    const JsonReader::Viewed fits = reader.viewWithin(text, size_t{1} << 30);
    ASSERT_TRUE(fits.value);
    EXPECT_FALSE(fits.tooLarge);
    EXPECT_EQ(fits.value.asArray().size(), 20000u);
    EXPECT_GE(fits.held, parser + text.size());
    const JsonReader::Viewed refused = reader.viewWithin(text, fits.held - 1);
    EXPECT_TRUE(refused.tooLarge);
    EXPECT_FALSE(refused.value);
    EXPECT_EQ(refused.held, fits.held);
    EXPECT_TRUE(reader.viewWithin(text, fits.held).value);

    std::string padded = text + std::string(JsonReader::kPadding, ' ');
    const std::string_view inPlace = std::string_view(padded).substr(0, text.size());
    EXPECT_EQ(reader.viewPaddedWithin(inPlace, JsonReader::kUnbounded).held, 0u);  // nothing counted
    EXPECT_TRUE(reader.viewPaddedWithin(inPlace, parser).value);
    EXPECT_TRUE(reader.viewPaddedWithin(inPlace, parser - 1).tooLarge);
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
