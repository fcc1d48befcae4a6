// Differential tests of the ECMAScript text rules against the jsc shell: one
// generated script per run, fed to one jsc process, compared line by line. The
// inputs come from a seeded generator (VT_TEST_SEED overrides the seed).

#include "support/JscOracle.h"
#include "text/EcmaDate.h"
#include "text/EcmaJson.h"
#include "text/EcmaNumber.h"
#include "text/EcmaString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vt {
namespace {

// The zone has daylight saving changes, and the fixed local times in the date test fall on its
// 2024 changes. Both sides must use it, or times without an offset would differ.
constexpr const char* kZone = "America/New_York";

uint64_t testSeed() {
    // A value that is not a number reads as seed 0.
    if (const char* s = std::getenv("VT_TEST_SEED")) return std::strtoull(s, nullptr, 10);
    return 20261216;
}

std::string escapeUnits(std::u16string_view text) { return test::JscOracle::escapeUnits(text); }

std::string jsLiteral(std::u16string_view text) { return test::JscOracle::literal(text); }

// Runs the script in jsc under the fixed zone; one answer per printed line.
// esc() prints a text the way escapeUnits writes it.
std::vector<std::string> runJsc(const std::string& script) {
    return test::JscOracle::run(
        "function esc(s){var r='';for(var i=0;i<s.length;i++){var c=s.charCodeAt(i);"
        "if(c>=32&&c<127&&c!==92&&c!==34)r+=s[i];else r+='\\\\u'+('000'+c.toString(16)).slice(-4);}return r;}\n" +
            script,
        kZone);
}

// Holds the random generator and the makers of inputs. Each test first builds its whole list, then
// one script that prints one line per input, and compares the lines with our answers by position.
class EcmaJscDifferential : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Our side reads the same zone; set before ICU first creates it.
        ::setenv("TZ", kZone, 1);
        ::tzset();
    }
    void SetUp() override {
        if (!test::JscOracle::available()) GTEST_SKIP() << "jsc is not installed (scripts/setup installs it)";
        // Seeding again for each test keeps its inputs the same whether it runs alone or after the
        // others.
        rng_.seed(testSeed());
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // With a maxValue, a number from 0 to it, padded with zeros to count digits: digits(2, 12) may
    // give "07". A longer number is not cut. Without one, count random digits, where any may be
    // zero.
    std::string digits(int count, int maxValue = -1) {
        std::string s;
        if (maxValue >= 0) {
            int v = pick(0, maxValue);
            s = std::to_string(v);
            while (static_cast<int>(s.size()) < count) s.insert(s.begin(), '0');
            return s;
        }
        for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + pick(0, 9)));
        return s;
    }

    std::string dateString();
    std::u16string jsonText(int depth);
    std::u16string jsonStringLiteral();
    std::u16string randomUnits(int maxLength);

    // Every draw moves the sequence on, so a draw added in one place changes all later inputs. The
    // standard fixes this engine's numbers but not those of the distributions, so a seed repeats a
    // run only with the same standard library.
    std::mt19937_64 rng_;
};

// One date in ten has a classic form; the others follow the ISO shape and grow part by part.
// Faults are kept rare, so that most inputs reach the deeper rules of the parser.
std::string EcmaJscDifferential::dateString() {
    std::string s;
    int form = pick(0, 9);
    if (form == 0) {
        // The classic forms the engine falls back to.
        static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
                                       "January", "Sept", "Foo"};
        static const char* zones[] = {"", " GMT", " UTC", " EST", " PDT", " +0130", " -05:00", " GMT+2", " XYZ"};
        std::string m = months[pick(0, 14)];
        // Day 0, day 32, hour 24 and minute 60 lie at or beyond the limits on purpose: the engine
        // decides whether they are refused or carried over.
        std::string day = std::to_string(pick(0, 32));
        std::string year = pick(0, 3) == 0 ? digits(2) : std::to_string(pick(1900, 2100));
        std::string time = chance(70) ? " " + std::to_string(pick(0, 24)) + ":" + digits(2, 60) +
                                            (chance(60) ? ":" + digits(2, 60) : "") +
                                            (chance(20) ? (chance(50) ? " AM" : " PM") : "")
                                      : "";
        switch (pick(0, 4)) {
            case 0: return m + " " + day + " " + year + time + zones[pick(0, 8)];
            case 1: return "Sun, " + day + " " + m + " " + year + time + zones[pick(0, 8)];
            case 2: return std::to_string(pick(0, 13)) + "/" + day + "/" + year + time;
            case 3: return year + "/" + std::to_string(pick(0, 13)) + "/" + day + time;
            default: return m + " " + day + ", " + year + time;
        }
    }
    // The date-time string format, with occasional faults.
    int yearKind = pick(0, 9);
    if (yearKind == 0) {
        // The greatest time a Date can hold falls in the year 275760, so the limit lets the year
        // go one too far.
        s = (chance(50) ? "+" : "-") + digits(6, 275761);
    } else if (yearKind == 1) {
        s = digits(4, 9999);
    } else {
        s = std::to_string(pick(1960, 2040));
    }
    // 0 leaves the year alone, 1 and 2 add the month, 3 adds the day, and 4 to 9 add a time too,
    // so six in ten of these dates have one.
    int parts = pick(0, 9);
    if (parts >= 1) s += "-" + (chance(97) ? digits(2, 12) : digits(pick(1, 3)));
    // The day is drawn without regard to the month, so dates such as 30 February come up.
    if (parts >= 3) s += "-" + (chance(97) ? digits(2, 31) : digits(3));
    if (parts >= 4) {
        static const char* separators[] = {"T", "T", "T", "t", " "};
        s += separators[pick(0, 4)];
        s += digits(2, chance(95) ? 23 : 25) + ":" + digits(2, chance(95) ? 59 : 60);
        if (chance(80)) {
            s += ":" + digits(2, chance(97) ? 59 : 60);
            if (chance(60)) s += "." + digits(pick(1, 9));
        }
        // 0 and 1 give Z, 2 an offset with a colon, 3 one without, and 4 now and then a small z.
        // The rest have no zone, so a date with a time is read as local time.
        int zone = pick(0, 6);
        if (zone == 0 || zone == 1) s += "Z";
        if (zone == 2) s += (chance(50) ? "+" : "-") + digits(2, 24) + ":" + digits(2, 59);
        if (zone == 3) s += (chance(50) ? "+" : "-") + digits(2, 23) + digits(2, 59);
        if (zone == 4 && chance(30)) s += "z";
    }
    if (chance(3)) s += " ";
    if (chance(3)) s = " " + s;
    if (chance(2)) s += "x";
    return s;
}

// maxLength counts the draws, not the units: a draw in ten adds a surrogate pair, so 24 draws may
// give up to 48 units.
std::u16string EcmaJscDifferential::randomUnits(int maxLength) {
    // The pool mixes ECMAScript white space with look-alikes that are not, such as 0x200B and
    // 0x85. It also has letters with special lower-case rules, such as 0x130 and 0x3A3, and lone
    // surrogates.
    static const char16_t pool[] = {u'a', u'Z', u'0', u' ', u'\t', u'\n', u'\r', 0x0B, 0x0C, 0xA0, 0x1680, 0x2000,
                                    0x200A, 0x200B, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF, 0x85, 0xE9,
                                    0x130, 0x3A3, 0x1E9E, u'"', u'\\', 0x01, 0x1F, 0x7F, 0xD800, 0xDBFF, 0xDC00,
                                    0xDFFF, 0x4E2D};
    std::u16string s;
    int length = pick(0, maxLength);
    for (int i = 0; i < length; ++i) {
        int k = pick(0, 9);
        if (k == 0) {
            char32_t cp = static_cast<char32_t>(pick(0x10000, 0x10FFFF));
            // The offset from 0x10000 has 20 bits, ten for each half: 0x1F600 leaves 0xF600, which
            // gives 0xD83D and 0xDE00.
            s.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            s.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            s.push_back(pool[pick(0, static_cast<int>(std::size(pool)) - 1)]);
        }
    }
    return s;
}

std::u16string EcmaJscDifferential::jsonStringLiteral() {
    std::u16string s = u"\"";
    int length = pick(0, 6);
    for (int i = 0; i < length; ++i) {
        int k = pick(0, 9);
        if (k < 4) {
            s.push_back(static_cast<char16_t>(u'a' + pick(0, 3)));
        } else if (k == 4) {
            static const char16_t* escapes[] = {u"\\n", u"\\\"", u"\\\\", u"\\/", u"\\b", u"\\u0001", u"\\u00e9"};
            s += escapes[pick(0, 6)];
        } else if (k == 5) {
            char buf[8];
            // The range holds all the surrogates and the one value on either side. An escape takes
            // six characters and the closing zero, which fits in the buffer.
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(pick(0xD7FF, 0xE000)));
            for (char* p = buf; *p; ++p) s.push_back(static_cast<char16_t>(*p));
        } else if (k == 6) {
            s.push_back(static_cast<char16_t>(pick(0x80, 0xFFFD)));
            // A raw surrogate is replaced, so in these literals surrogates appear only as escapes.
            if (s.back() >= 0xD800 && s.back() <= 0xDFFF) s.back() = 0x4E2D;
        } else if (k == 7) {
            s += u"\\ud83d\\ude00";
        } else {
            s.push_back(static_cast<char16_t>(u'0' + pick(0, 9)));
        }
    }
    if (chance(1)) s.push_back(u'\n');  // a raw control character is an error
    s.push_back(u'"');
    return s;
}

// The depth bounds the recursion: each nested value gets one less, and at 0 only numbers, strings,
// words and empty containers are drawn.
std::u16string EcmaJscDifferential::jsonText(int depth) {
    // Widens each byte to one unit, which is right for ASCII only.
    auto ascii = [](const std::string& a) { return std::u16string(a.begin(), a.end()); };
    int kind = depth <= 0 ? pick(0, 3) : pick(0, 6);
    switch (kind) {
        case 0: {
            // The list has values that overflow or underflow (1e400 becomes infinity, which
            // stringify writes as null), 2 to the 53rd plus 1, which a double cannot hold, and
            // malformed numbers such as "01", "1." and "-".
            static const char* numbers[] = {"0", "-0", "1", "-1", "1.5", "1e21", "1e-7", "123456789012345678901",
                                            "0.1", "1E+2", "2.5e-8", "1e400", "-1e-400", "4.35", "01", "1.", ".5",
                                            "9007199254740993", "5e-324", "1.7976931348623157e308", "-", "1e"};
            if (chance(60)) return ascii(numbers[pick(0, 21)]);
            std::string n = (chance(30) ? "-" : "") + std::to_string(pick(0, 99999));
            if (chance(50)) n += "." + digits(pick(1, 20));
            if (chance(40)) n += "e" + std::string(chance(50) ? "-" : "") + std::to_string(pick(0, 330));
            return ascii(n);
        }
        case 1: return jsonStringLiteral();
        case 2: {
            static const char* words[] = {"true", "false", "null", "nul", "True"};
            return ascii(words[pick(0, 4)]);
        }
        case 3: return chance(50) ? u"[]" : u" {} ";
        case 4:
        case 5: {
            std::u16string s = u"{";
            int count = pick(0, 6);
            for (int i = 0; i < count; ++i) {
                if (i) s += u",";
                // JavaScript lists array-index keys first, in rising order, so "2" comes before
                // "10" whatever the text says. 4294967294 is the last such index; "01", "-1" and
                // "1.0" are plain names. With so few keys, duplicates are common, and the last
                // value must win.
                static const char* keys[] = {"\"a\"", "\"b\"", "\"0\"", "\"1\"", "\"10\"", "\"2\"", "\"01\"",
                                             "\"4294967294\"", "\"4294967295\"", "\"-1\"", "\"1.0\"", "\"\""};
                s += chance(80) ? ascii(keys[pick(0, 11)]) : jsonStringLiteral();
                s += chance(50) ? u":" : u" : ";
                s += jsonText(depth - 1);
            }
            if (chance(2)) s += u",";
            s += u"}";
            return s;
        }
        default: {
            std::u16string s = u"[";
            int count = pick(0, 5);
            for (int i = 0; i < count; ++i) {
                // Two values with only a space between them are a syntax error, as is the trailing
                // comma in an object.
                if (i) s += chance(98) ? u"," : u" ";
                s += u"\n" + jsonText(depth - 1);
            }
            s += u"]";
            return s;
        }
    }
}

TEST_F(EcmaJscDifferential, DateParseAndIsoStringMatchTheEngine) {
    std::vector<std::string> inputs;
    std::vector<double> times;
    for (int i = 0; i < 3000; ++i) inputs.push_back(dateString());
    // Local times the zone skips or repeats, and the ends of the range.
    for (const char* fixed : {"2024-03-10T02:30:00", "2024-11-03T01:30:00", "2024-03-10 02:30", "Nov 3 2024 01:30",
                              "+275760-09-13T00:00:00.000Z", "-271821-04-20T00:00:00Z", "-271821-04-19T23:59:59.999Z",
                              "1970-01-01T00:00:00", "Sun, 05 Jan 2025 10:00:00 GMT", "June 1, 2024 (note) 10:00 pm"}) {
        inputs.push_back(fixed);
    }
    for (int i = 0; i < 500; ++i) {
        double t = std::uniform_real_distribution<double>(-8.64e15, 8.64e15)(rng_);
        if (i % 5 == 0) t = std::uniform_real_distribution<double>(-1e12, 5e12)(rng_);
        // One millisecond past the last time a Date can hold, so both sides must report a
        // RangeError; the next line is the very first time.
        if (i == 0) t = 8.64e15 + 1;
        if (i == 1) t = -8.64e15;
        times.push_back(std::trunc(t));
    }
    std::string script;
    for (const auto& s : inputs) {
        std::u16string text(s.begin(), s.end());
        // Prints the number and its ISO form, or "NaN -" when the text is refused. Our answer
        // below is put together in the same form.
        script += "{var v=Date.parse(" + jsLiteral(text) + ");print(String(v)+' '+(isNaN(v)?'-':new Date(v).toISOString()));}\n";
    }
    for (double t : times) {
        // The time travels as our own decimal text, so this part leans on EcmaNumber::toString,
        // which has its own test below.
        script += "try{print(new Date(" + EcmaNumber::toString(t) + ").toISOString());}catch(e){print('RangeError');}\n";
    }
    auto lines = runJsc(script);
    // The answers are matched by position, so a missing line would pair every later input with the
    // wrong answer.
    ASSERT_EQ(lines.size(), inputs.size() + times.size()) << "jsc did not answer every line";
    for (size_t i = 0; i < inputs.size(); ++i) {
        auto value = EcmaDate::parse(std::u16string(inputs[i].begin(), inputs[i].end()));
        // A time that parses but has no ISO form gives "?", which the script never prints, so it
        // shows as a difference.
        std::string ours = value ? EcmaNumber::toString(*value) + " " + EcmaDate::toIsoString(*value).value_or("?")
                                 : std::string("NaN -");
        EXPECT_EQ(ours, lines[i]) << "Date.parse(\"" << inputs[i] << "\") seed " << testSeed();
    }
    for (size_t i = 0; i < times.size(); ++i) {
        std::string ours = EcmaDate::toIsoString(times[i]).value_or("RangeError");
        EXPECT_EQ(ours, lines[inputs.size() + i]) << "toISOString(" << times[i] << ")";
    }
}

TEST_F(EcmaJscDifferential, JsonParseAndStringifyMatchTheEngine) {
    std::vector<std::u16string> inputs;
    for (int i = 0; i < 3000; ++i) inputs.push_back(jsonText(pick(0, 4)));
    std::string script;
    for (const auto& text : inputs) {
        // Only the fact of a syntax error is compared, not its message.
        script += "try{print(esc(JSON.stringify(JSON.parse(" + jsLiteral(text) + "))));}catch(e){print('SyntaxError');}\n";
    }
    auto lines = runJsc(script);
    ASSERT_EQ(lines.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        auto value = EcmaJson::parse(inputs[i]);
        // Our UTF-8 result is turned back into UTF-16 and escaped the way esc() does it, so both
        // sides are plain ASCII.
        std::string ours = value ? escapeUnits(EcmaString::fromUtf8(EcmaJson::stringify(*value))) : "SyntaxError";
        EXPECT_EQ(ours, lines[i]) << "JSON text " << escapeUnits(inputs[i]) << " seed " << testSeed();
    }
}

TEST_F(EcmaJscDifferential, NumberToStringMatchesTheEngine) {
    std::vector<double> values;
    for (int i = 0; i < 3000; ++i) {
        // Random bits reach every exponent, including subnormal numbers. Every third value is
        // replaced by one of everyday size, and every seventh is rounded to three decimals.
        uint64_t bits = rng_();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (i % 3 == 0) d = std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
        if (i % 7 == 0) d = std::round(d * 1000) / 1000;
        if (std::isnan(d)) d = 0.5;
        values.push_back(d);
    }
    // The doubles travel as two 32-bit halves, so no decimal text of ours takes part in the input.
    // DataView reads the high byte first by default, which is why the high half goes to offset 0.
    std::string script = "var dv=new DataView(new ArrayBuffer(8));function f(h,l){dv.setUint32(0,h);dv.setUint32(4,l);return dv.getFloat64(0);}\n";
    for (double d : values) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        script += "print(String(f(" + std::to_string(bits >> 32) + "," + std::to_string(bits & 0xFFFFFFFFu) + ")));\n";
    }
    auto lines = runJsc(script);
    ASSERT_EQ(lines.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(EcmaNumber::toString(values[i]), lines[i]);
    }
}

TEST_F(EcmaJscDifferential, Utf16CutsTrimsAndCaseMatchTheEngine) {
    std::vector<std::u16string> inputs;
    std::vector<int> cuts;
    for (int i = 0; i < 2000; ++i) {
        inputs.push_back(randomUnits(24));
        // A cut may lie past the end, where slice gives the whole text, or between the halves of a
        // pair, where it leaves a lone surrogate.
        cuts.push_back(pick(0, 20));
    }
    std::string script;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string lit = jsLiteral(inputs[i]);
        // The array goes through JSON.stringify to keep the five results apart on one line; the
        // length in front counts UTF-16 units.
        script += "{var s=" + lit + ";print(s.length+' '+esc(JSON.stringify([s.slice(0," + std::to_string(cuts[i]) +
                  "),s.trim(),s.trimEnd(),s.replace(/\\s+/g,' '),s.toLowerCase()])));}\n";
    }
    auto lines = runJsc(script);
    ASSERT_EQ(lines.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const auto& s = inputs[i];
        // The order must match that of the array in the script.
        EcmaValue list = EcmaValue::array({
            EcmaValue::string(std::u16string(EcmaString::head(s, static_cast<size_t>(cuts[i])))),
            EcmaValue::string(std::u16string(EcmaString::trim(s))),
            EcmaValue::string(std::u16string(EcmaString::trimEnd(s))),
            EcmaValue::string(EcmaString::collapseWhiteSpace(s)),
            EcmaValue::string(EcmaString::toLowerCase(s)),
        });
        std::string ours = std::to_string(s.size()) + " " + escapeUnits(EcmaString::fromUtf8(EcmaJson::stringify(list)));
        EXPECT_EQ(ours, lines[i]) << "text " << escapeUnits(s);
    }
}

}  // namespace
}  // namespace vt
