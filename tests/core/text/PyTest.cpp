/*
 * Checks the text and JSON helpers in Py against fixed expected results that follow Python's
 * behaviour: whitespace, lower-casing, truthiness, number kinds, JSON output, float spelling and
 * digest keys. Most JSON inputs go through parse, and the resulting values are passed by address
 * because several helpers also accept a null pointer. Output checks go through dumped, which
 * starts from an empty buffer, while the cases that need a part-filled buffer call Py directly.
 * The tests share no mutable state, so they can run in any order.
 */
#include "text/JsonReader.h"
#include "text/JsonValue.h"
#include "text/Py.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

using vt::JsonReader;
using vt::JsonValue;
namespace Py = vt::Py;

namespace {

// Text the reader refuses is recorded as a failure that names it, and a JSON null is returned so
// that the rest of the test still runs.
JsonValue parse(std::string_view text) {
    std::optional<JsonValue> value = JsonReader::parseOnce(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? std::move(*value) : JsonValue::null();
}

// Without an explicit limit the largest size_t is used, so the output is never cut short.
std::string dumped(const JsonValue* value, size_t limit = std::numeric_limits<size_t>::max()) {
    std::string buffer;
    Py::dump(value, buffer, limit);
    return buffer;
}

}  // namespace

TEST(PyText, StripRemovesOnlyPythonWhitespace) {
    EXPECT_EQ(Py::strip("\u3000 a b \u0085"), "a b");
    // Zero width space and the Mongolian vowel separator are not whitespace to Python, unlike the
    // ideographic space and U+0085 above.
    EXPECT_EQ(Py::strip("\u200Bx\u180E"), "\u200Bx\u180E");
    // Python also counts the separators U+001C to U+001F as whitespace, which C's isspace does
    // not.
    EXPECT_EQ(Py::strip(" \t\n\x1c\x1f "), "");
    EXPECT_EQ(Py::strip(""), "");
    EXPECT_EQ(Py::stripView("  é  "), "é");
}

TEST(PyText, LowerAppliesFinalSigmaAndFullMappings) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"ΣΑΣ", "σας"},
        {"Σ", "σ"},
        {"AΣ.", "aς."},
        {"AΣb", "aσb"},
        {"A.Σ", "a.ς"},         // case-ignorable between the cased letter and sigma
        {".Σ", ".σ"},           // nothing cased before
        {"AΣ'b", "aσ'b"},       // a cased letter after the ignorable one
        {"AΣ\u0301", "aς\u0301"},
        {"\u0130", "i\u0307"},  // full mapping, no Turkish rule
        {"I", "i"},
        {"ÀÉ ẞ", "àé ß"},
        {"\U00010400", "\U00010428"},  // astral capital
        {"Straße 42", "straße 42"},
    };
    for (const Case& c : cases) EXPECT_EQ(Py::lower(c.input), c.expected) << c.input;
}

TEST(PyText, NormalizedCollapsesTrimsCutsAndLowers) {
    const int64_t big = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(Py::normalized("  Hello\t\nWorld  ", big), "hello world");
    // The limit does not bound the length of the result: with 3, the text keeps a, b and c, and
    // the joining space makes it four characters long.
    EXPECT_EQ(Py::normalized("ab cd", 3), "ab c");
    EXPECT_EQ(Py::normalized("abcd", 3), "abc");
    EXPECT_EQ(Py::normalized("", big), "");
    EXPECT_EQ(Py::normalized("abc", 0), "");
    EXPECT_EQ(Py::normalized("abc", -1), "");
    EXPECT_EQ(Py::normalized("\u0130\u0130", 1), "i\u0307");  // lower-casing after the cut grows the text
}

TEST(PyText, LengthCountsScalars) {
    EXPECT_EQ(Py::length(""), 0u);
    // One, two and four bytes of UTF-8 make seven bytes but three scalars.
    EXPECT_EQ(Py::length("aé😀"), 3u);
}

TEST(PyValues, TruthyFollowsPythonBool) {
    EXPECT_FALSE(Py::truthy(nullptr));
    for (const char* falsy : {"null", "false", "0", "0.0", "-0.0", "\"\"", "[]", "{}"}) {
        const JsonValue value = parse(falsy);
        EXPECT_FALSE(Py::truthy(&value)) << falsy;
    }
    for (const char* truthy : {"true", "1", "-1", "18446744073709551615", "1e-300", "\"0\"", "[0]", "{\"a\":0}"}) {
        const JsonValue value = parse(truthy);
        EXPECT_TRUE(Py::truthy(&value)) << truthy;
    }
    // Built directly, since JSON has no literal for NaN. It is truthy because it does not compare
    // equal to zero.
    const JsonValue nan = JsonValue::number(std::nan(""));
    EXPECT_TRUE(Py::truthy(&nan));
}

// The two conversions differ on purpose: toInt takes true as 1 but refuses 1.0, while realNumber
// refuses true and takes both integers and reals.
TEST(PyValues, IntAndRealNumberKeepKindsApart) {
    const JsonValue yes = parse("true");
    const JsonValue minusFive = parse("-5");
    const JsonValue one = parse("1.0");
    // Stored as unsigned yet still within int64_t, so the range decides and not the stored kind.
    // The next value, 2^64 - 1, is too large and gives nullopt.
    const JsonValue maxSigned = JsonValue::unsignedInteger(9223372036854775807ULL);
    const JsonValue maxUnsigned = parse("18446744073709551615");
    const JsonValue text = parse("\"3\"");
    EXPECT_EQ(Py::toInt(&yes), 1);
    EXPECT_EQ(Py::toInt(&minusFive), -5);
    EXPECT_EQ(Py::toInt(&one), std::nullopt);
    EXPECT_EQ(Py::toInt(&maxSigned), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Py::toInt(&maxUnsigned), std::nullopt);
    EXPECT_EQ(Py::toInt(&text), std::nullopt);
    EXPECT_EQ(Py::toInt(nullptr), std::nullopt);

    EXPECT_EQ(Py::realNumber(&yes), std::nullopt);
    EXPECT_EQ(Py::realNumber(&minusFive), -5.0);
    EXPECT_EQ(Py::realNumber(&one), 1.0);
    // A double cannot hold 2^64 - 1, so both sides are the rounded value 2^64.
    EXPECT_EQ(Py::realNumber(&maxUnsigned), 18446744073709551615.0);
    EXPECT_EQ(Py::realNumber(&text), std::nullopt);
    EXPECT_EQ(Py::realNumber(nullptr), std::nullopt);
}

TEST(PyValues, NumberKindReportsKindAndPayload) {
    EXPECT_EQ(Py::numberKind(parse("false")), Py::NumberKind{false});
    // The explicit int64_t and uint64_t select the alternative, so a right number of the wrong
    // kind would fail too.
    EXPECT_EQ(Py::numberKind(parse("-7")), Py::NumberKind{int64_t{-7}});
    EXPECT_EQ(Py::numberKind(parse("18446744073709551615")), Py::NumberKind{uint64_t{18446744073709551615ULL}});
    EXPECT_EQ(Py::numberKind(parse("2.0")), Py::NumberKind{2.0});
    EXPECT_EQ(Py::numberKind(parse("\"2\"")), std::nullopt);
    EXPECT_EQ(Py::numberKind(parse("null")), std::nullopt);
}

TEST(PyDump, WritesSortedAsciiJson) {
    const JsonValue object = parse(R"({"b":1,"a":[true,null,"é"]})");
    EXPECT_EQ(dumped(&object), R"({"a": [true, null, "\u00e9"], "b": 1})");
    const JsonValue keys = parse(R"({"a":0,"B":0,"aa":0,"é":0,"":0})");
    // Keys sort by code point: the empty key first, then B (0x42) before a (0x61), a before its
    // extension aa, and é last.
    EXPECT_EQ(dumped(&keys), R"({"": 0, "B": 0, "a": 0, "aa": 0, "\u00e9": 0})");
    const JsonValue strings = parse("[\"😀\",\"\\u007f\",\"\\b\\t\\n\\f\\r\\u0000\\\"\\\\/\"]");
    // Scalars beyond U+FFFF become a surrogate pair: U+1F600 gives d83d and de00. DEL is escaped
    // as well, but the slash is not.
    EXPECT_EQ(dumped(&strings), R"(["\ud83d\ude00", "\u007f", "\b\t\n\f\r\u0000\"\\/"])");
    const JsonValue numbers = parse("[1.0,1e-5,-9223372036854775808,18446744073709551615,-0.0]");
    EXPECT_EQ(dumped(&numbers), "[1.0, 1e-05, -9223372036854775808, 18446744073709551615, -0.0]");
    EXPECT_EQ(dumped(nullptr), "null");
    const JsonValue empty = parse(R"({"x":{},"y":[]})");
    EXPECT_EQ(dumped(&empty), R"({"x": {}, "y": []})");
}

TEST(PyDump, StopsOnlyAtCheckPointsOnceTheLimitIsReached) {
    const JsonValue letters = parse("\"abcdefgh\"");
    // The opening quotation mark counts towards the limit, leaving room for four letters, and no
    // closing mark follows.
    EXPECT_EQ(dumped(&letters, 5), "\"abcd");
    const JsonValue array = parse("[1, 2, 3]");
    EXPECT_EQ(dumped(&array, 5), "[1, 2");
    const JsonValue ascii = JsonValue::string(std::string(600, 'x'));
    EXPECT_EQ(dumped(&ascii, 500).size(), 500u);
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "é";
    const JsonValue escaped = JsonValue::string(accents);
    // The quotation mark and 83 six-character escapes make 499, still under 500, so one more
    // escape is written whole: 1 + 84 * 6 = 505.
    EXPECT_EQ(dumped(&escaped, 500).size(), 505u);
    // Nothing at all once a non-empty buffer is already at the limit, except a
    // string's opening quotation mark.
    std::string full = "12345";
    // The limit applies to the whole buffer, including what it held before the call.
    Py::dump(&array, full, 5);
    EXPECT_EQ(full, "12345");
    Py::dumpString("abc", full, 5);
    EXPECT_EQ(full, "12345\"");
    const JsonValue nested = parse(R"({"k":{"a":"long text here"},"z":1})");
    // A value skipped at the limit closes nothing: the output stays a prefix.
    EXPECT_EQ(dumped(&nested, 12), R"({"k": {"a": )");
    const JsonValue pair = parse("[1, 2]");
    EXPECT_EQ(dumped(&pair, 4), "[1, ");
}

TEST(PyRepr, WritesPythonFloatForms) {
    struct Case {
        double value;
        const char* expected;
    };
    // Fixed notation runs from 0.0001 up to just below 1e16; outside that range an exponent of at
    // least two digits is used. Infinities and NaN take the spelling of Python's json module, not
    // that of its repr.
    const Case cases[] = {
        {0.0, "0.0"},          {-0.0, "-0.0"},        {1.0, "1.0"},
        {0.001, "0.001"},      {123.5, "123.5"},      {100.0, "100.0"},
        {1e-5, "1e-05"},       {1.5e-7, "1.5e-07"},   {2e20, "2e+20"},
        {1e100, "1e+100"},     {0.0001, "0.0001"},    {0.1, "0.1"},
        {1e16, "1e+16"},       {9999999999999998.0, "9999999999999998.0"},
        {1.2345e16, "1.2345e+16"}, {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-2.5e-5, "-2.5e-05"}, {123456789012345.6, "123456789012345.6"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::nan(""), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(Py::repr(c.value), c.expected) << c.expected;
}

TEST(PyKey, IsTheFirstSixteenDigestBytesBigEndian) {
    const Py::Key128 empty = Py::key("");
    EXPECT_EQ(empty.a, 0xe3b0c44298fc1c14ULL);
    // The first eight bytes go into a and the next eight into b, most significant byte first.
    EXPECT_EQ(empty.b, 0x9afbf4c8996fb924ULL);
    // SHA-256("abc") = ba7816bf 8f01cfea 414140de 5dae2223 ...
    EXPECT_EQ(Py::key("abc"), Py::Key128(0xba7816bf8f01cfeaULL, 0x414140de5dae2223ULL));
    EXPECT_NE(Py::key("é"), Py::key("e\u0301"));  // no normalisation of the text

    // Using the key in an unordered_map needs its hash and equality to agree: the two x keys must
    // land in one entry.
    std::unordered_map<Py::Key128, int> counts;
    ++counts[Py::key("x")];
    ++counts[Py::key("x")];
    ++counts[Py::key("y")];
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[Py::key("x")], 2);
}

TEST(PyText, MalformedUtf8IsCarriedThroughUnharmed) {
    // The literal is split before A because A is a hex digit and would otherwise be read as part
    // of the \xff escape.
    const std::string broken = "\xff" "A\xc3" " \xe2\x82";
    EXPECT_EQ(Py::lower(broken), "\xff" "a\xc3" " \xe2\x82");
    EXPECT_EQ(Py::strip(" " + broken + " "), broken);
    EXPECT_EQ(Py::length(broken), 6u);  // each undecodable byte counts as one
    std::string out;
    Py::dumpString("\xff" "a", out, 100);
    // The undecodable byte is written as the escaped replacement character U+FFFD, whereas lower
    // and strip keep the raw byte.
    EXPECT_EQ(out, "\"\\ufffda\"");
    // The bytes ce a3 are capital sigma and cf 82 is its final form.
    EXPECT_EQ(Py::lower("A\xce\xa3\xff"), "a\xcf\x82\xff");  // an undecodable byte ends the word like any uncased scalar
}
