#pragma once

#include "text/EcmaValue.h"
#include "text/MemoryBudget.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// JSON.parse and JSON.stringify as ECMAScript defines them, on UTF-16 text.
// parse: strict JSON grammar; lone surrogates survive; the last duplicate key
// wins; objects take property order (EcmaValue). It runs in linear time without
// recursion and refuses nesting deeper than kMaxDepth, so hostile input can
// neither exhaust the stack nor take quadratic time.
// stringify: no spaces, non-ASCII written as UTF-8, lone surrogates escaped as
// \udxxx, numbers in Number::toString form (non-finite ones as null).
class EcmaJson {
public:
    static constexpr size_t kMaxDepth = 1000;
    static constexpr size_t kUnlimited = SIZE_MAX;

    // The budget for reading a text of `textBytes` bytes held in memory: three
    // times the text in values, plus room for small texts. With the text itself
    // a read then stays under 64 MB + 4 times the text.
    static constexpr size_t budgetFor(size_t textBytes) { return (size_t{32} << 20) + 3 * textBytes; }

    // memoryBudget bounds the bytes the parsed values may hold on the heap, as
    // really allocated: a text beyond it fails like invalid JSON, so that a
    // small hostile text (a long run of "0,") cannot take gigabytes as values.
    static std::optional<EcmaValue> parse(std::u16string_view text, size_t memoryBudget = kUnlimited);
    // parse(EcmaString::fromUtf8(bytes)), without the UTF-16 copy of the text.
    static std::optional<EcmaValue> parseUtf8(std::string_view bytes, size_t memoryBudget = kUnlimited);
    // Reads UTF-8 text that should be one JSON array element by element: each
    // element, parsed as parseUtf8 would, goes to onElement as soon as it is
    // complete, so the whole array is never held. True when the text was a
    // valid array and every element was taken; false when it is no array, is
    // invalid JSON (possibly after some elements were handed over) or
    // onElement returned false to stop. The budget holds for each element (and
    // the array around it): an element handed over no longer counts.
    static bool forEachElementUtf8(std::string_view bytes, const std::function<bool(EcmaValue&&)>& onElement,
                                   size_t memoryBudget = kUnlimited);
    // Where UTF-8 text may be pulled from a piece at a time: fills the buffer
    // with up to `size` bytes and answers how many, 0 at the end; throws when
    // the bytes cannot be read (the exception leaves the parse).
    using Reader = std::function<size_t(char* buffer, size_t size)>;

    // What a parse has read: values (scalars and containers), of them the
    // containers (objects and arrays), and the members of objects (a key each).
    struct Counts {
        uint64_t values = 0;
        uint64_t containers = 0;
        uint64_t members = 0;
    };

    // What a caller may learn of a parse besides its value. onValues hears
    // what was read, every few thousand values and at the end, so that a
    // caller
    // can bound the work a hostile text costs (dense JSON costs far more per
    // byte than text) and stop it: it may throw to end the parse. Why a parse
    // gave nothing is set as it ends.
    struct Watch {
        std::function<void(const Counts& read)> onValues;
        bool tooDeep = false;    // it stopped at a container opened deeper than kMaxDepth
        bool invalid = false;    // the text breaks the grammar (or is no array or object where one is read)
    };

    // The same reads against a budget shared with the rest of a read: what the
    // values hold is counted as really allocated, and a text whose values
    // would pass it fails with budget.exceeded() set (told apart from invalid
    // JSON that way). What a parse took is given back when it returns.
    static std::optional<EcmaValue> parse(std::u16string_view text, MemoryBudget& budget, Watch* watch = nullptr);
    static std::optional<EcmaValue> parseUtf8(std::string_view bytes, MemoryBudget& budget);
    static bool forEachElementUtf8(std::string_view bytes, const std::function<bool(EcmaValue&&)>& onElement,
                                   MemoryBudget& budget);
    // From a reader, holding only a window of the text at a time.
    static std::optional<EcmaValue> parseUtf8(const Reader& reader, MemoryBudget& budget, Watch* watch = nullptr);
    static bool forEachElementUtf8(const Reader& reader, const std::function<bool(EcmaValue&&)>& onElement,
                                   MemoryBudget& budget, Watch* watch = nullptr);
    // The same for the array at one member of a text that should be an object
    // (an export that wraps its list): its elements go to onElement, and the
    // object comes back with that member's array empty. Nothing when the text
    // is no object, is invalid, names the member twice or onElement stopped.
    static std::optional<EcmaValue> forEachMemberElementUtf8(const Reader& reader, std::u16string_view member,
                                                             const std::function<bool(EcmaValue&&)>& onElement,
                                                             MemoryBudget& budget, Watch* watch = nullptr);

    static std::string stringify(const EcmaValue& value);

    // Told the units a write has written (each unit of a string or key, and
    // one a value), in pieces of about kWritePieceUnits as it goes and the rest
    // at its end, so that a caller may pay for them and stop it by throwing.
    using Written = std::function<void(size_t units)>;
    static constexpr size_t kWritePieceUnits = size_t{64} << 10;

    // The quoted JSON form of a string, appended to out.
    static void appendQuoted(std::string& out, std::u16string_view text, const Written* written = nullptr);
    static void append(std::string& out, const EcmaValue& value, const Written* written = nullptr);
};

}  // namespace vt
