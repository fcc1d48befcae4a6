// Differential tests: the Python rules against CPython itself. All generated
// cases go to one python3 process through one input file; each line of its
// output answers one input line, hex-encoded.
#include "text/JsonValue.h"
#include "text/Py.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using vt::JsonElements;
using vt::JsonMembers;
using vt::JsonValue;
namespace Py = vt::Py;

namespace {

// Each input line is an operation letter and its arguments, separated by single spaces. Texts
// travel as hex, so spaces and line breaks inside them cannot split a line. All answers are joined
// before anything is written, so an exception on one line leaves no output at all. In normalized,
// a pending space and the character after it are added together, so the result may pass the limit
// by one: "a b" with limit 2 stays "a b". Lower-casing comes after the counting.
constexpr const char* kOracleScript = R"PY(
import json, sys

def unhex(h):
    return bytes.fromhex(h).decode('utf-8')

def normalized(text, limit):
    out, count, pending = [], 0, False
    for ch in text:
        if count >= limit:
            break
        if ch.isspace():
            if count > 0:
                pending = True
            continue
        if pending:
            out.append(' ')
            count += 1
        out.append(ch)
        count += 1
        pending = False
    return ''.join(out).lower()

def answer(parts):
    op = parts[0]
    if op == 'L':
        return unhex(parts[1]).lower()
    if op == 'S':
        return unhex(parts[1]).strip()
    if op == 'N':
        return normalized(unhex(parts[2]), int(parts[1]))
    if op == 'D':
        return json.dumps(eval(unhex(parts[1])), sort_keys=True)
    if op == 'R':
        return json.dumps(float.fromhex(parts[1]))
    if op == 'W':
        return ''.join('1' if chr(c).isspace() else '0' for c in range(int(parts[1]), int(parts[2])))
    raise ValueError(op)

with open(sys.argv[1], encoding='ascii') as source:
    lines = source.read().split('\n')[:-1]
sys.stdout.write(''.join(answer(line.split(' ')).encode('utf-8').hex() + '\n' for line in lines))
)PY";

// Bytes are read as unsigned char because a negative char would index before the digit table. Byte
// 0xE9 gives "e9".
std::string toHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 0xF]);
    }
    return hex;
}

// Valid for 0-9 and lower-case a-f alone, which is what Python's bytes.hex() writes: 'c' gives 12.
int hexDigit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Expects an even number of digits; "c3" becomes 12 * 16 + 3 = 195, the byte 0xC3.
std::string fromHex(std::string_view hex) {
    std::string bytes(hex.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(hexDigit(hex[2 * i]) * 16 + hexDigit(hex[2 * i + 1]));
    }
    return bytes;
}

// The inputs are encoded here rather than with text/Utf8.h, which the code
// under test writes its output with: a fault there must not also bend the
// inputs (and so silently change which scalars the sweeps cover).
void appendUtf8(std::string& out, char32_t c) {
    // Example for two bytes: U+03A3 gives 0xC0 | 0x0E = 0xCE, then 0x80 | 0x23 = 0xA3. Surrogates
    // are not checked for here, so callers must keep them out: Python's strict decoding would
    // raise and the run would lose every answer.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The machine's python3 may carry an older Unicode database than ICU 72
// (Unicode 15): CPython 3.11 has Unicode 14. Scalars assigned in Unicode 15 are
// left out; they differ only because Python does not know them. Of those, 111
// are Case_Ignorable or Cased in ICU (none changes when lower-cased), so they
// alter the final-sigma choice: U+0ECE, U+10EFD..10EFF, U+11241, U+11F00..11F01,
// U+11F36..11F3A, U+11F40, U+11F42, U+13439..13440, U+13447..13455,
// U+1DF25..1DF2A, U+1E030..1E06D, U+1E08F, U+1E4EB..1E4EF.
bool knownToBothSides(char32_t c) {
    // Surrogates have no UTF-8 form, so Python could not decode a text holding one.
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    UVersionInfo age;
    u_charAge(static_cast<UChar32>(c), age);
    // The first element is the major version. ICU reports version 0 for an unassigned scalar, so
    // those pass and the sigma sweep has to drop them itself.
    return age[0] < 15;
}

// Runs the oracle over `lines` and returns one decoded answer per line.
std::vector<std::string> askPython(const std::vector<std::string>& lines) {
    // The process id in the file names keeps test processes running at the same time from
    // overwriting each other's files.
    const auto dir = std::filesystem::temp_directory_path();
    const std::string stem = "vt-py-oracle-" + std::to_string(::getpid());
    const auto script = dir / (stem + ".py");
    const auto input = dir / (stem + ".txt");
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before python3 starts.
    std::ofstream(script) << kOracleScript;
    {
        // The enclosing block serves the same end: the stream must be flushed and closed before
        // the command reads the file.
        std::ofstream out(input, std::ios::binary);
        for (const std::string& line : lines) out << line << '\n';
    }
    const std::string command = "python3 '" + script.string() + "' '" + input.string() + "'";
    std::vector<std::string> answers;
    // If the pipe cannot be opened the result is empty, which the fixture notices by comparing the
    // number of answers with the number of lines.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::string output;
        char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
        ::pclose(pipe);
        size_t start = 0;
        // An answer counts once its line break has arrived; a last piece without one is dropped.
        // An empty line is a valid answer, the empty text.
        for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
            answers.push_back(fromHex(std::string_view(output).substr(start, end - start)));
        }
    }
    std::filesystem::remove(script);
    std::filesystem::remove(input);
    return answers;
}

// The shell's exit status is zero when python3 starts and can import json; both output streams are
// discarded to keep the test log quiet.
bool havePython() { return std::system("python3 -c 'import json' >/dev/null 2>&1") == 0; }

// Seeded generator of texts that stress the rules: capital sigma in every
// neighbourhood, case-ignorable and cased marks, astral letters, every
// whitespace scalar and its near misses, and random assigned scalars.
class TextGenerator {
public:
    // Every draw advances the same engine, so adding, removing or reordering one changes all the
    // cases generated after it.
    explicit TextGenerator(uint64_t seed) : random_(seed) {}

    // Out of ten draws, on average two are capital sigma, four come from the pools, two are from
    // the ASCII range and two are random scalars.
    char32_t scalar() {
        switch (pick(10)) {
        case 0: case 1: return U'\u03A3';
        case 2: return from(kWhitespace);
        case 3: return from(kIgnorable);
        case 4: return from(kCased);
        case 5: return from(kOther);
        // 'A' + 0 to 57 runs from 'A' to 'z', which takes in the six symbols between 'Z' and 'a'.
        case 6: case 7: return static_cast<char32_t>('A' + pick(58));  // letters and a few symbols
        default: return randomScalar();
        }
    }

    // The length is 0 to maxLength inclusive, so empty texts occur too.
    std::vector<char32_t> scalars(size_t maxLength) {
        std::vector<char32_t> text(pick(maxLength + 1));
        for (char32_t& c : text) c = scalar();
        return text;
    }

    // maxLength counts scalars, not bytes; the UTF-8 result can be four times as long.
    std::string text(size_t maxLength) {
        std::string out;
        for (char32_t c : scalars(maxLength)) appendUtf8(out, c);
        return out;
    }

    // Returns 0 to n - 1. n must not be zero, since n - 1 would wrap round to the largest size_t.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    uint64_t bits() { return random_(); }

private:
    // The length is deduced from the array, so a pool can grow without a count to update.
    template <size_t N>
    char32_t from(const char32_t (&pool)[N]) { return pool[pick(N)]; }

    // Two draws in three stay below U+3000, a region that an even draw over all of Unicode would
    // hit about once in ninety. Scalars the two sides may disagree on are drawn again.
    char32_t randomScalar() {
        while (true) {
            const char32_t c = pick(3) == 0 ? static_cast<char32_t>(pick(0x110000)) : static_cast<char32_t>(pick(0x3000));
            if (knownToBothSides(c)) return c;
        }
    }

    // Pool entries are not passed through knownToBothSides, so a scalar added to any pool must be
    // no surrogate and must be older than Unicode 15.
    static constexpr char32_t kWhitespace[] = {
        0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2001, 0x2002,
        0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
        // near misses
        0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x08, 0x0E, 0x1B, 0x7F, 0x84, 0x86, 0x9F, 0x2027, 0x202A, 0x205E, 0x3001};
    static constexpr char32_t kIgnorable[] = {
        '.', '\'', ':', '^', '`', 0xAD, 0xB7, 0x2019, 0x0301, 0x0345, 0x02B0, 0x02B9, 0x0483, 0x200D, 0xFE0F,
        0x1F3FB, 0xE0001, 0xE0100, 0x1D167, 0x0F39, 0x3005, 0xFF9E};
    // U+02B0 and U+0345 are in the case-ignorable pool as well, because they have both properties.
    static constexpr char32_t kCased[] = {
        0x0130, 0x0131, 0x1E9E, 0x00DF, 0x2126, 0x212A, 0x212B, 0x1F88, 0x1FBC, 0x03C2, 0x03C3, 0x0391, 0x03B1,
        0x0410, 0x0430, 0x10400, 0x10428, 0x1E900, 0x1E922, 0x24B6, 0x2160, 0xFB00, 0x01C5, 0x01C4, 0x0149,
        0xAB70, 0x13A0, 0x1C90, 0x10C0, 0x1D400, 0x1F130, 0x02B0, 0x0345};
    // The pool includes U+0000, so these texts must be carried with their length and never as C
    // strings. The quote, the backslash and U+007F need escaping in json.dumps output.
    static constexpr char32_t kOther[] = {
        0x4E00, 0x0660, 0x1F600, 0x0627, 0x05D0, 0x0E01, 0xFFFD, 0x10FFFF, 0xE000, 0x0000, 0x0001, '"', '\\', 0x7F};

    std::mt19937_64 random_;
};

// A Python literal for a text: printable ASCII as itself, every other scalar escaped.
std::string pythonString(const std::vector<char32_t>& scalars) {
    // Letters, digits and the space go in as they are. Everything else, quotes and backslashes
    // included, is escaped so that it cannot end or alter the literal. Python's \U takes exactly
    // eight digits, hence the padding: U+00E9 becomes \U000000e9.
    std::string out = "'";
    char escape[16];
    for (char32_t c : scalars) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(escape, sizeof escape, "\\U%08x", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out + "'";
}

// Hexadecimal notation carries the exact bits, so no decimal rounding can creep in between the two
// sides. Infinities print as inf or -inf, which float.fromhex accepts. NaN has its own literal
// because printf may give it a sign.
std::string pythonFloat(double d) {
    if (std::isnan(d)) return "float('nan')";
    char text[64];
    std::snprintf(text, sizeof text, "float.fromhex('%a')", d);
    return text;
}

double interestingDouble(TextGenerator& gen) {
    switch (gen.pick(6)) {
    // Random bits reach every exponent, as well as subnormals and NaNs. They are copied with
    // memcpy because reading them through a cast pointer would break the aliasing rules.
    case 0: {
        double d;
        const uint64_t bits = gen.bits();
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // An integer from -1000000 to 1000000, scaled by a power of ten from -25 to 24.
    case 1: return static_cast<double>(static_cast<int64_t>(gen.bits() % 2000001) - 1000000) *
                   std::pow(10.0, static_cast<double>(static_cast<int>(gen.pick(50)) - 25));
    case 2: {  // around the positional/exponent switch-overs
        static constexpr double kEdges[] = {1e16, 1e-4, 1e15, 1e-5, 9999999999999998.0, 0.0001, 1.0, 0.1, 1e22, 1e23};
        double d = kEdges[gen.pick(std::size(kEdges))];
        // Zero to three steps to neighbouring doubles. Python writes 1e16 as 1e+16 but the double
        // just below it as 9999999999999998.0, so one step can change the notation.
        for (size_t steps = gen.pick(4); steps > 0; --steps) d = std::nextafter(d, gen.pick(2) ? 0.0 : 1e300);
        return gen.pick(2) ? d : -d;
    }
    // The random shift spreads the integers over all bit lengths; those beyond 2^53 may be rounded
    // by the conversion. An unshifted draw with its top bit set comes out negative.
    case 3: return static_cast<double>(static_cast<int64_t>(gen.bits() >> gen.pick(64)));
    // Values from 0 to 99.999 with at most three decimals, whose shortest form is short.
    case 4: return static_cast<double>(gen.bits() % 100000) / 1000.0;
    default: {
        // The limits of the format: both zeros, the smallest subnormal, the smallest normal, the
        // largest finite value, and the values JSON has no number for.
        static constexpr double kSpecial[] = {0.0, -0.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(), std::nan("")};
        return kSpecial[gen.pick(std::size(kSpecial))];
    }
    }
}

// A random JSON value and its Python literal.
JsonValue randomValue(TextGenerator& gen, int depth, std::string& literal) {
    // The two container cases are the last two, so at depth 0 a draw from seven leaves them out
    // and the recursion ends. Each branch appends to the literal exactly what it returns, as the
    // two must describe the same value.
    switch (gen.pick(depth > 0 ? 9 : 7)) {
    case 0: literal += "None"; return JsonValue::null();
    case 1: {
        const bool b = gen.pick(2) == 1;
        literal += b ? "True" : "False";
        return JsonValue::boolean(b);
    }
    case 2: {
        static constexpr int64_t kEdges[] = {0, -1, 1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
        // The shift acts on a signed number and keeps its sign, so small negative integers turn up
        // as often as small positive ones.
        const int64_t i = gen.pick(3) == 0 ? kEdges[gen.pick(5)] : static_cast<int64_t>(gen.bits()) >> gen.pick(64);
        literal += std::to_string(i);
        return JsonValue::integer(i);
    }
    case 3: {
        // With the top bit set the number is at least 9223372036854775808, one more than an
        // int64_t can hold, so it needs the unsigned kind.
        const uint64_t u = (gen.bits() | (1ULL << 63));
        literal += std::to_string(u);
        return JsonValue::unsignedInteger(u);
    }
    case 4: {
        const double d = interestingDouble(gen);
        literal += pythonFloat(d);
        return JsonValue::number(d);
    }
    case 5: case 6: {
        const std::vector<char32_t> scalars = gen.scalars(12);
        std::string text;
        for (char32_t c : scalars) appendUtf8(text, c);
        literal += pythonString(scalars);
        return JsonValue::string(text);
    }
    case 7: {
        JsonElements elements;
        literal += "[";
        // Up to four elements, each followed by a comma. Python allows the trailing one, so null
        // and true give [None,True,] without a special case for the last.
        for (size_t n = gen.pick(5); n > 0; --n) {
            elements.push_back(randomValue(gen, depth - 1, literal));
            literal += ",";
        }
        literal += "]";
        return JsonValue::array(std::move(elements));
    }
    default: {
        // Keys chosen for the sort order: the empty key, prefixes such as "a" and "aa", capitals
        // before small letters. U+FFFD sorts before U+1F600 by code point, as Python does it, but
        // after it by UTF-16 unit.
        static const char* kKeys[] = {"a", "B", "aa", "", "é", "a\u0001", "~", "\U0001F600", "\uFFFD", "Z", "ab"};
        JsonMembers members;
        std::set<std::string> used;
        literal += "{";
        for (size_t n = gen.pick(6); n > 0; --n) {
            std::vector<char32_t> scalars;
            std::string key;
            if (gen.pick(2) == 0) {
                key = kKeys[gen.pick(std::size(kKeys))];
                for (size_t i = 0; i < key.size();) {  // decode back into scalars for the literal
                    const unsigned char b = static_cast<unsigned char>(key[i]);
                    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                    // The mask keeps the payload bits of the lead byte. For é, bytes C3 A9, len is
                    // 2: 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9.
                    char32_t c = len == 1 ? b : b & (0x3F >> (len - 1));
                    for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(key[i + k]) & 0x3F);
                    scalars.push_back(c);
                    i += len;
                }
            } else {
                scalars = gen.scalars(4);
                for (char32_t c : scalars) appendUtf8(key, c);
            }
            // A repeated key is skipped before either side is touched: a Python dict would merge
            // the two, while the member list would hold both. The object may thus have fewer
            // members than drawn.
            if (!used.insert(key).second) continue;
            literal += pythonString(scalars) + ":";
            members.emplace_back(key, randomValue(gen, depth - 1, literal));
            literal += ",";
        }
        literal += "}";
        return JsonValue::object(std::move(members));
    }
    }
}

// All cases and CPython's answers, built once for the whole suite.
struct OracleRun {
    // answers[i] belongs to lines[i]; the positions below are indexes into both.
    std::vector<std::string> lines;
    std::vector<std::string> answers;
    // what each line was, to compute our side
    std::vector<std::string> texts;
    // limits, values and doubles each count from zero within their own section, so entry i goes
    // with the line at that section's begin plus i.
    std::vector<int64_t> limits;
    std::vector<JsonValue> values;
    std::vector<double> doubles;
    // A half-open range covering both lower-case sweeps. Their chunks come first in texts, one per
    // line, and the generated texts follow.
    size_t lowerAllBegin = 0, lowerAllEnd = 0;
    size_t lowerBegin = 0, stripBegin = 0, normalizedBegin = 0, dumpBegin = 0, reprBegin = 0, spaceLine = 0;
};

constexpr size_t kTexts = 3000;
constexpr size_t kValues = 1500;
constexpr size_t kDoubles = 4000;

OracleRun buildRun() {
    OracleRun run;
    TextGenerator gen(20240501);

    // One lower-casing case per chunk of text; the chunk then starts again.
    const auto addLowerLine = [&run](std::string& chunk) {
        // The text and its line are added together, which keeps the sweeps' lines and texts in
        // step. inChunk is left for the caller to reset.
        run.texts.push_back(chunk);
        run.lines.push_back("L " + toHex(chunk));
        chunk.clear();
    };

    // Every scalar known to both sides, 256 to a line: the full lower-case map.
    run.lowerAllBegin = run.lines.size();
    std::string chunk;
    size_t inChunk = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (!knownToBothSides(c)) continue;
        appendUtf8(chunk, c);
        // The last code point also closes the chunk, however few scalars it holds.
        if (++inChunk == 256 || c == 0x10FFFF) {
            addLowerLine(chunk);
            inChunk = 0;
        }
    }
    if (!chunk.empty()) addLowerLine(chunk);
    // Every assigned scalar in the two sigma contexts that reveal Case_Ignorable
    // and Cased: c + sigma and "A" + c + sigma, fenced by an uncased letter.
    // (Unassigned and private-use scalars have neither property on either side.)
    inChunk = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const int8_t type = u_charType(static_cast<UChar32>(c));
        if (!knownToBothSides(c) || type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR) continue;
        // Sigma becomes its final form when a cased letter precedes it, ignorable marks being
        // skipped. For '.', the first sigma stays ordinary and the one after "A." turns final; for
        // 'b' both turn final; for an uncased letter neither does. The next scalar's opening fence
        // closes the second context.
        for (char32_t part : {U'\u4E00', c, U'\u03A3', U'\u4E00', U'A', c, U'\u03A3'}) {
            appendUtf8(chunk, part);
        }
        if (++inChunk == 128) {
            addLowerLine(chunk);
            inChunk = 0;
        }
    }
    // This loop closes full chunks alone, so the remainder is added here.
    if (!chunk.empty()) addLowerLine(chunk);
    run.lowerAllEnd = run.lines.size();

    const size_t generatedBegin = run.texts.size();
    // Every seventh text may reach 40 scalars, the others 10; short ones put whitespace and sigma
    // at the edges more often.
    for (size_t i = 0; i < kTexts; ++i) run.texts.push_back(gen.text(i % 7 == 0 ? 40 : 10));
    run.lowerBegin = run.lines.size();
    // The same texts are sent once per operation, in separate sections, so one index finds all
    // three answers for a text.
    for (size_t i = 0; i < kTexts; ++i) run.lines.push_back("L " + toHex(run.texts[generatedBegin + i]));
    run.stripBegin = run.lines.size();
    for (size_t i = 0; i < kTexts; ++i) run.lines.push_back("S " + toHex(run.texts[generatedBegin + i]));
    run.normalizedBegin = run.lines.size();
    // 0 and -1 must give an empty result. 400 and the maximum exceed any generated text, so
    // nothing is cut.
    static constexpr int64_t kLimits[] = {0, 1, 2, 3, 4, 5, 8, 400, std::numeric_limits<int64_t>::max(), -1};
    for (size_t i = 0; i < kTexts; ++i) {
        const int64_t limit = kLimits[gen.pick(std::size(kLimits))];
        run.limits.push_back(limit);
        run.lines.push_back("N " + std::to_string(limit) + " " + toHex(run.texts[generatedBegin + i]));
    }

    run.dumpBegin = run.lines.size();
    for (size_t i = 0; i < kValues; ++i) {
        std::string literal;
        // randomValue fills the literal while building the value, so the line has to be made after
        // this call.
        run.values.push_back(randomValue(gen, 3, literal));
        run.lines.push_back("D " + toHex(literal));
    }

    run.reprBegin = run.lines.size();
    for (size_t i = 0; i < kDoubles; ++i) {
        const double d = interestingDouble(gen);
        run.doubles.push_back(d);
        char text[64];
        std::snprintf(text, sizeof text, "%a", d);
        // A NaN is sent as plain "nan", whatever sign or payload its bits have.
        run.lines.push_back(std::string("R ") + (std::isnan(d) ? "nan" : text));
    }

    run.spaceLine = run.lines.size();
    // 1114112 is 0x110000, the exclusive end of the range. Surrogates are included here, since
    // chr() accepts them and the answer holds nothing but 0 and 1.
    run.lines.push_back("W 0 1114112");

    run.answers = askPython(run.lines);
    return run;
}

// The run is built once and shared by all tests, which read it without changing it. A null run_
// means python3 was not found.
class PyOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!havePython()) return;
        run_ = new OracleRun(buildRun());
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    void SetUp() override {
        // Skipping here keeps the test body from running, so the bodies can use run_ without a
        // null check.
        if (run_ == nullptr) GTEST_SKIP() << "python3 is not available";
        // A short or empty reply fails here and stops the body, which matters because answer()
        // does not check its index.
        ASSERT_EQ(run_->answers.size(), run_->lines.size()) << "the Python oracle failed";
    }
    static const std::string& answer(size_t line) { return run_->answers[line]; }
    static OracleRun* run_;
};

OracleRun* PyOracle::run_ = nullptr;

// Makes control characters and look-alike scalars readable in failure messages.
std::string escaped(const std::string& text) {
    std::string out;
    Py::dumpString(text, out, std::numeric_limits<size_t>::max());
    return out;
}

TEST_F(PyOracle, LowerMatchesEveryScalar) {
    size_t failures = 0;
    // Stops after five differing chunks, so one wrong rule does not flood the log.
    for (size_t line = run_->lowerAllBegin; line < run_->lowerAllEnd && failures < 5; ++line) {
        const std::string& text = run_->texts[line - run_->lowerAllBegin];
        const std::string ours = Py::lower(text);
        if (ours != answer(line)) {
            ++failures;
            ADD_FAILURE() << "chunk " << escaped(text).substr(0, 60) << "...: ours " << escaped(ours).substr(0, 200)
                          << " python " << escaped(answer(line)).substr(0, 200);
        }
    }
}

TEST_F(PyOracle, LowerStripAndNormalizedMatchGeneratedTexts) {
    // The generated texts start after one text per sweep line, which is the length of the sweep's
    // range.
    const size_t generatedBegin = run_->lowerAllEnd - run_->lowerAllBegin;
    size_t failures = 0;
    for (size_t i = 0; i < kTexts && failures < 10; ++i) {
        const std::string& text = run_->texts[generatedBegin + i];
        const std::string lower = Py::lower(text);
        const std::string strip = Py::strip(text);
        const std::string normalized = Py::normalized(text, run_->limits[i]);
        const bool same = lower == answer(run_->lowerBegin + i) && strip == answer(run_->stripBegin + i) &&
                          normalized == answer(run_->normalizedBegin + i);
        // EXPECT_EQ does not end the loop, so differing texts are counted here to stop after ten.
        if (!same) ++failures;
        EXPECT_EQ(escaped(lower), escaped(answer(run_->lowerBegin + i))) << "lower of " << escaped(text);
        EXPECT_EQ(escaped(strip), escaped(answer(run_->stripBegin + i))) << "strip of " << escaped(text);
        EXPECT_EQ(escaped(normalized), escaped(answer(run_->normalizedBegin + i)))
            << "normalized(" << run_->limits[i] << ") of " << escaped(text);
    }
}

TEST_F(PyOracle, IsSpaceMatchesEveryScalar) {
    const std::string& flags = answer(run_->spaceLine);
    // Checked first because the loop indexes flags by code point.
    ASSERT_EQ(flags.size(), 0x110000u);
    for (char32_t c = 0; c < 0x110000; ++c) {
        ASSERT_EQ(Py::isSpace(c), flags[c] == '1') << std::hex << static_cast<unsigned>(c);
    }
}

TEST_F(PyOracle, DumpMatchesJsonDumpsAndCutsToAPrefix) {
    static constexpr size_t kCuts[] = {0, 1, 2, 5, 9, 17, 64, 500};
    for (size_t i = 0; i < kValues; ++i) {
        const std::string& expected = answer(run_->dumpBegin + i);
        std::string full;
        Py::dump(&run_->values[i], full, std::numeric_limits<size_t>::max());
        ASSERT_EQ(full, expected) << "value " << i;
        for (size_t limit : kCuts) {
            std::string cut;
            Py::dump(&run_->values[i], cut, limit);
            // A cut has to be a prefix of the full text; one longer than the full text fails as
            // well.
            ASSERT_EQ(expected.compare(0, cut.size(), cut), 0) << "limit " << limit << ": " << cut;
            // A cut may run past the limit but may fall short of it only when the whole text is
            // out. For "[1, 2]" with limit 2, "[1" passes and "[" fails.
            ASSERT_TRUE(cut == expected || cut.size() >= limit) << "limit " << limit << ": " << cut;
        }
    }
}

TEST_F(PyOracle, ReprMatchesPythonInsideJson) {
    for (size_t i = 0; i < kDoubles; ++i) {
        // The oracle answers with json.dumps, so NaN and the infinities are expected in its
        // spelling, NaN and Infinity, rather than as Python's own repr gives them. The message
        // shows the input in hexadecimal, which identifies the exact double.
        ASSERT_EQ(Py::repr(run_->doubles[i]), answer(run_->reprBegin + i)) << run_->lines[run_->reprBegin + i];
    }
}

}  // namespace
