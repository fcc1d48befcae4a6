#pragma once

#include "text/Key128.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vt {

class JsonValue;
class JsonView;

// Text and value rules that reproduce what the service's Python reference code
// computes, bit for bit: str.isspace/strip/lower, bool(), int, json.dumps with
// sort_keys=True and ASCII output, and float repr. Texts are UTF-8; every rule
// works on Unicode scalars. An absent value is a null JsonValue pointer or an
// absent JsonView; the two read alike.
namespace Py {

// The number kinds of a decoded JSON value with their payloads: bool, signed
// 64-bit, unsigned 64-bit (above the signed range only) and double.
using NumberKind = std::variant<bool, int64_t, uint64_t, double>;

// str.isspace() for one scalar.
bool isSpace(char32_t scalar);

// len() of the text: its number of Unicode scalars.
size_t length(std::string_view text);

// str.strip() without arguments.
std::string strip(std::string_view text);
// The same, as a view into `text` (which must outlive the result).
std::string_view stripView(std::string_view text);

// str.lower(): full lower-case mappings without language rules, and the
// final-sigma rule for U+03A3.
std::string lower(std::string_view text);

// Whitespace runs collapsed to one space, leading/trailing whitespace dropped,
// cut once `maxScalars` scalars are written (a pending space and the scalar
// after it are written together, so the cut may give maxScalars + 1), then
// lower-cased. maxScalars <= 0 gives the empty text.
std::string normalized(std::string_view text, int64_t maxScalars);

// The kind and payload of a boolean or number value; nullopt for other kinds.
std::optional<NumberKind> numberKind(const JsonValue& value);

// bool() of the decoded value; absent (nullptr) is false.
bool truthy(const JsonValue* value);
bool truthy(const JsonView& value);

// The value as Python would see an int (booleans count as 0/1); an unsigned
// value above the signed range, doubles and all other kinds give nullopt.
// (Named toInt because `int` is a C++ keyword.)
std::optional<int64_t> toInt(const JsonValue* value);
std::optional<int64_t> toInt(const JsonView& value);

// An integer (to the nearest double) or a double; booleans and others give nullopt.
std::optional<double> realNumber(const JsonValue* value);
std::optional<double> realNumber(const JsonView& value);

// Appends json.dumps(value, sort_keys=True) to `buffer`, stopping early once
// the buffer holds `limit` bytes or more (checked before each value, each
// array element or object entry, and each string scalar; tokens are written
// whole). After the first stop nothing more is written (no closing brackets),
// so what is appended to an empty buffer is the whole text or a prefix of it
// at least `limit` bytes long. Absent gives "null".
void dump(const JsonValue* value, std::string& buffer, size_t limit);
void dump(const JsonView& value, std::string& buffer, size_t limit);

// Appends `text` as an ASCII-only JSON string literal, cut the same way (the
// opening quotation mark is always written; a cut string has no closing one).
void dumpString(std::string_view text, std::string& buffer, size_t limit);

// Python's repr() of a float as json.dumps writes it: NaN, Infinity,
// -Infinity; otherwise the shortest round-trip digits, positional for
// magnitudes in [1e-4, 1e16) and zero, exponent form ("1e-05", "2e+20") else.
std::string repr(double value);
// The same, appended to `buffer`.
void appendRepr(double value, std::string& buffer);

// The key of the SHA-256 digest of the text's UTF-8 bytes.
Key128 key(std::string_view text);

}  // namespace Py
}  // namespace vt
