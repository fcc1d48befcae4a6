#include "text/EcmaJson.h"

#include "text/EcmaNumber.h"
#include "text/MemoryBudget.h"
#include "text/ReleaseElsewhere.h"
#include "text/EcmaString.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vt {

namespace {

bool isJsonSpace(char32_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

int hexValue(char32_t c) {
    if (c >= u'0' && c <= u'9') return static_cast<int>(c - u'0');
    if (c >= u'a' && c <= u'f') return static_cast<int>(c - u'a' + 10);
    if (c >= u'A' && c <= u'F') return static_cast<int>(c - u'A' + 10);
    return -1;
}

bool isDigit(char32_t c) { return c >= u'0' && c <= u'9'; }

// Appends a run of string content as UTF-16: as is from UTF-16 text, decoded
// from UTF-8 bytes. A run always ends at an ASCII byte (a quote or a
// backslash), which never belongs to a malformed sequence, so decoding run by
// run gives the units that decoding the whole text would.
void appendRun(std::u16string& out, const char16_t* units, size_t count) { out.append(units, count); }
void appendRun(std::u16string& out, const unsigned char* bytes, size_t count) {
    EcmaString::appendUtf8(out, std::string_view(reinterpret_cast<const char*>(bytes), count));
}

// The first position from `pos` on that may hold a quote, a backslash or a
// control character (string content that needs a look), or the end.
size_t skipPlain(const char16_t* units, size_t pos, size_t size) {
    while (pos < size && units[pos] >= 0x20 && units[pos] != u'"' && units[pos] != u'\\') ++pos;
    return pos;
}
size_t skipPlain(const unsigned char* bytes, size_t pos, size_t size) {
    // Sixteen bytes at a time where the processor has SSE2.
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i backslashes = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    for (; pos + 16 <= size; pos += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, lastControl), lastControl);  // unsigned <= 0x1F
        const __m128i special =
            _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(block, quotes), _mm_cmpeq_epi8(block, backslashes)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (mask != 0) return pos + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    // Then eight bytes at a time: a byte is flagged when it is zero after XOR with
    // '"' or '\\', or below 0x20. The lowest flag is always a real one (only
    // bytes after a real one can be flagged falsely), and the caller checks
    // the byte it stops at anyway.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    while (pos + 8 <= size) {
        uint64_t word;
        std::memcpy(&word, bytes + pos, 8);
        const uint64_t quote = word ^ (kOnes * '"');
        const uint64_t backslash = word ^ (kOnes * '\\');
        const uint64_t flags =
            (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((word - kOnes * 0x20) & ~word)) & kHighs;
        if (flags) return pos + static_cast<size_t>(__builtin_ctzll(flags) >> 3);
        pos += 8;
    }
    while (pos < size && bytes[pos] >= 0x20 && bytes[pos] != '"' && bytes[pos] != '\\') ++pos;
    return pos;
}

constexpr size_t kWindowBytes = size_t{1} << 20;
constexpr size_t kFirstWindowBytes = size_t{1} << 16;

// Unit is char16_t for UTF-16 text and unsigned char for UTF-8 bytes; JSON's
// own syntax is all ASCII, so both read alike. UTF-8 may also be pulled from a
// reader a window at a time, so that a large text is never held whole.
template <typename Unit>
class Parser {
public:
    Parser(const Unit* units, size_t size, MemoryBudget& budget) : units_(units), size_(size), budget_(budget) {}
    Parser(const EcmaJson::Reader& reader, MemoryBudget& budget) : reader_(&reader), budget_(budget) {}
    ~Parser() {
        budget_.give(structure_);
        budget_.giveText(text_);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parses, telling the watch (when there is one) the values read and why nothing came.
    std::optional<EcmaValue> run();

    // When set, the text must be an array, and each of its elements goes to
    // the callback as soon as it is complete instead of into the array; the
    // callback returns false to stop reading.
    const std::function<bool(EcmaValue&&)>* onTopElement = nullptr;
    // With onTopElement: the text must instead be an object, and the elements
    // handed over are those of the array at this member (which must come once).
    const std::u16string_view* streamMember = nullptr;
    EcmaJson::Watch* watch = nullptr;

private:
    static constexpr uint64_t kValuesPerTally = 4096;
    // What the values read so far may hold before a parse that throws frees them elsewhere.
    static constexpr size_t kReleasedElsewhereFrom = size_t{16} << 20;

    std::optional<EcmaValue> parseAll();
    // One more value read; the watch hears of them in batches.
    void counted(bool container) {
        read_.containers += container ? 1 : 0;
        if (++read_.values >= kValuesPerTally) tally();
    }
    void tally() {
        if (watch && watch->onValues && read_.values + read_.members > 0) watch->onValues(read_);
        read_ = {};
    }

    // An open container. Its finished elements (members) wait at the end of
    // the shared elements_ (members_) from `start` on, and move into a vector
    // of their exact size when it closes: no container grows by reallocation.
    struct Frame {
        bool isObject;
        size_t start;
        std::u16string key;
    };

    void open(bool isObject) { stack_.push_back(Frame{isObject, isObject ? members_.size() : elements_.size(), {}}); }
    bool close(EcmaValue& out);

    // Whether `need` units are there from pos_ on, pulling more from the reader
    // when it is one (what lies before pos_ is then let go).
    bool more(size_t need) {
        if (size_ - pos_ >= need) return true;
        if constexpr (std::is_same_v<Unit, unsigned char>) {
            if (reader_) return pull(need);
        }
        return false;
    }
    bool pull(size_t need);

    void skipSpace() {
        while (!atEnd() && isJsonSpace(units_[pos_])) ++pos_;
    }
    bool atEnd() { return pos_ >= size_ && !more(1); }
    char32_t peek() const { return units_[pos_]; }

    bool parseString(std::u16string& out);
    bool parseNumber(double& out);
    bool parseLiteral(std::string_view word);
    bool parseScalar(EcmaValue& out);

    // Real accounting: what the values read so far hold on the heap. Strings
    // count as text; values, containers and keys as structure. The shared
    // vectors are counted at their capacity, both while they grow.
    bool takeStructure(size_t bytes) {
        structure_ += bytes;
        return budget_.take(bytes);
    }
    bool takeString(const std::u16string& s) {
        // Small strings may carry slack from growing; large ones are touched only as far as filled.
        const size_t bytes = MemoryBudget::u16String(s.size() < (size_t{1} << 20) ? s.capacity() : s.size());
        text_ += bytes;
        return budget_.takeText(bytes);
    }
    template <typename Vector>
    bool roomFor(const Vector& shared) {
        if (shared.size() < shared.capacity()) return true;
        const size_t grown = std::max<size_t>(2 * shared.capacity(), 8) * sizeof(typename Vector::value_type);
        const size_t old = shared.capacity() * sizeof(typename Vector::value_type);
        if (!takeStructure(MemoryBudget::allocation(grown))) return false;
        structure_ -= MemoryBudget::allocation(old);
        budget_.give(MemoryBudget::allocation(old));
        sharedStructure_ += MemoryBudget::allocation(grown) - MemoryBudget::allocation(old);
        return true;
    }
    // An element handed over no longer counts.
    void handedOver() {
        budget_.give(structure_ - sharedStructure_);
        budget_.giveText(text_);
        structure_ = sharedStructure_;
        text_ = 0;
    }

    const Unit* units_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    const EcmaJson::Reader* reader_ = nullptr;
    // Left uninitialised: a small text touches only the pages it fills.
    std::unique_ptr<unsigned char[]> window_;
    size_t windowSize_ = 0;
    bool ended_ = false;

    MemoryBudget& budget_;
    size_t structure_ = 0;        // taken from the budget as structure
    size_t sharedStructure_ = 0;  // of which the shared vectors hold
    size_t text_ = 0;             // taken as text

    // Whether a finished value is an element to hand over rather than keep.
    bool handsOver() const {
        if (!onTopElement) return false;
        if (!streamMember) return stack_.size() == 1;
        return stack_.size() == 2 && !stack_[1].isObject && stack_[0].key == *streamMember;
    }

    std::vector<Frame> stack_;
    bool memberSeen_ = false;
    EcmaJson::Counts read_;       // read since the watch last heard
    bool tooDeep_ = false;        // stopped at kMaxDepth
    bool declined_ = false;       // onTopElement stopped the read, or the member came twice
    EcmaValue::Array elements_;
    EcmaValue::Object members_;
};

template <typename Unit>
bool Parser<Unit>::pull(size_t need) {
    if constexpr (std::is_same_v<Unit, unsigned char>) {
        // Keep what is not read yet at the front, then fill the window.
        const size_t left = size_ - pos_;
        // The window starts small and doubles up to kWindowBytes, so that the
        // many small entries of an archive cost little each.
        const size_t wider =
            std::max(2 * need, std::min(kWindowBytes, windowSize_ ? 2 * windowSize_ : kFirstWindowBytes));
        if (windowSize_ < wider) {
            std::unique_ptr<unsigned char[]> window(new unsigned char[wider]);
            if (left) std::memcpy(window.get(), units_ + pos_, left);
            window_ = std::move(window);
            windowSize_ = wider;
        } else if (left) {
            std::memmove(window_.get(), units_ + pos_, left);
        }
        size_ = left;
        pos_ = 0;
        units_ = window_.get();
        while (size_ < need && !ended_) {
            const size_t n = (*reader_)(reinterpret_cast<char*>(window_.get()) + size_, windowSize_ - size_);
            if (n == 0) {
                ended_ = true;
                break;
            }
            size_ += n;
        }
        return size_ >= need;
    } else {
        (void)need;
        return false;
    }
}

template <typename Unit>
bool Parser<Unit>::close(EcmaValue& out) {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (frame.isObject) {
        const size_t count = members_.size() - frame.start;
        if (!takeStructure(MemoryBudget::allocation(count * sizeof(EcmaValue::Member)))) return false;
        const auto first = members_.begin() + static_cast<std::ptrdiff_t>(frame.start);
        EcmaValue::Object members(std::make_move_iterator(first), std::make_move_iterator(members_.end()));
        members_.erase(first, members_.end());
        out = EcmaValue::objectFromMembers(std::move(members));
        return true;
    }
    const size_t count = elements_.size() - frame.start;
    if (!takeStructure(MemoryBudget::allocation(count * sizeof(EcmaValue)))) return false;
    const auto first = elements_.begin() + static_cast<std::ptrdiff_t>(frame.start);
    EcmaValue::Array elements(std::make_move_iterator(first), std::make_move_iterator(elements_.end()));
    elements_.erase(first, elements_.end());
    out = EcmaValue::array(std::move(elements));
    return true;
}

template <typename Unit>
bool Parser<Unit>::parseLiteral(std::string_view word) {
    if (!more(word.size())) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        if (units_[pos_ + k] != static_cast<unsigned char>(word[k])) return false;
    }
    pos_ += word.size();
    return true;
}

template <typename Unit>
bool Parser<Unit>::parseString(std::u16string& out) {
    ++pos_;  // opening quote
    size_t runStart = pos_;
    size_t growing = 0;  // taken as text for the string while it grows window by window
    while (true) {
        pos_ = skipPlain(units_, pos_, size_);
        if (pos_ >= size_) {
            // The window ends inside the string: keep what is whole, read on.
            if constexpr (std::is_same_v<Unit, unsigned char>) {
                if (!reader_) return false;
                const size_t cut = runStart + EcmaString::wholeUtf8Prefix(std::string_view(
                                                  reinterpret_cast<const char*>(units_) + runStart, size_ - runStart));
                // A long string counts before it grows, so that one of gigabytes stops in time.
                if (out.size() + (cut - runStart) > out.capacity()) {
                    const size_t grown =
                        MemoryBudget::u16String(std::max(2 * out.capacity(), out.size() + (cut - runStart)));
                    text_ += grown - growing;
                    if (!budget_.takeText(grown - growing)) return false;
                    growing = grown;
                }
                appendRun(out, units_ + runStart, cut - runStart);
                pos_ = cut;
                if (!more(size_ - pos_ + 1)) return false;
                runStart = pos_;
                continue;
            } else {
                return false;
            }
        }
        char32_t c = peek();
        if (c == u'"') {
            appendRun(out, units_ + runStart, pos_ - runStart);
            ++pos_;
            text_ -= growing;  // the caller counts the finished string
            budget_.giveText(growing);
            return true;
        }
        if (c < 0x20) return false;
        if (c != u'\\') {
            ++pos_;
            continue;
        }
        appendRun(out, units_ + runStart, pos_ - runStart);
        if (!more(2)) return false;
        char32_t e = units_[pos_ + 1];
        pos_ += 2;
        switch (e) {
            case u'"': out.push_back(u'"'); break;
            case u'\\': out.push_back(u'\\'); break;
            case u'/': out.push_back(u'/'); break;
            case u'b': out.push_back(u'\b'); break;
            case u'f': out.push_back(u'\f'); break;
            case u'n': out.push_back(u'\n'); break;
            case u'r': out.push_back(u'\r'); break;
            case u't': out.push_back(u'\t'); break;
            case u'u': {
                if (!more(4)) return false;
                int value = 0;
                for (int k = 0; k < 4; ++k) {
                    int h = hexValue(units_[pos_ + static_cast<size_t>(k)]);
                    if (h < 0) return false;
                    value = value * 16 + h;
                }
                pos_ += 4;
                out.push_back(static_cast<char16_t>(value));
                break;
            }
            default: return false;
        }
        runStart = pos_;
    }
}

template <typename Unit>
bool Parser<Unit>::parseNumber(double& out) {
    std::string literal;
    auto take = [&] { literal.push_back(static_cast<char>(units_[pos_++])); };
    auto digits = [&] {
        while (!atEnd() && isDigit(peek())) take();
    };
    if (peek() == u'-') take();
    if (atEnd()) return false;
    if (peek() == u'0') {
        take();
    } else if (isDigit(peek())) {
        digits();
    } else {
        return false;
    }
    if (!atEnd() && peek() == u'.') {
        take();
        if (atEnd() || !isDigit(peek())) return false;
        digits();
    }
    if (!atEnd() && (peek() == u'e' || peek() == u'E')) {
        take();
        if (!atEnd() && (peek() == u'+' || peek() == u'-')) take();
        if (atEnd() || !isDigit(peek())) return false;
        digits();
    }
    out = EcmaNumber::fromJsonLiteral(literal);
    return true;
}

template <typename Unit>
bool Parser<Unit>::parseScalar(EcmaValue& out) {
    char32_t c = peek();
    if (c == u'"') {
        std::u16string s;
        if (!parseString(s) || !takeString(s)) return false;
        out = EcmaValue::string(std::move(s));
        return true;
    }
    if (c == u'-' || isDigit(c)) {
        double d = 0;
        if (!parseNumber(d)) return false;
        out = EcmaValue::number(d);
        return true;
    }
    if (parseLiteral("true")) {
        out = EcmaValue::boolean(true);
        return true;
    }
    if (parseLiteral("false")) {
        out = EcmaValue::boolean(false);
        return true;
    }
    if (parseLiteral("null")) {
        out = EcmaValue();
        return true;
    }
    return false;
}

template <typename Unit>
std::optional<EcmaValue> Parser<Unit>::run() {
    std::optional<EcmaValue> result;
    try {
        result = parseAll();
    } catch (...) {
        // Whoever threw (a watch that ends the read) need not wait while a
        // large tree read so far is freed.
        if (structure_ + text_ > kReleasedElsewhereFrom) {
            ReleaseElsewhere::now(std::make_pair(std::move(elements_), std::move(members_)));
        }
        throw;
    }
    tally();
    if (watch && !result) {
        watch->tooDeep = tooDeep_;
        watch->invalid = !tooDeep_ && !declined_ && !budget_.exceeded();
    }
    return result;
}

template <typename Unit>
std::optional<EcmaValue> Parser<Unit>::parseAll() {
    EcmaValue result;
    bool haveResult = false;
    if (onTopElement) {
        skipSpace();
        if (atEnd() || peek() != (streamMember ? u'{' : u'[')) return std::nullopt;
    }
    auto readKey = [&](Frame& frame) {
        ++read_.members;
        if (!parseString(frame.key)) return false;
        if (streamMember && stack_.size() == 1 && frame.key == *streamMember) {
            if (memberSeen_) {
                declined_ = true;  // a repeated member would replace what was handed over
                return false;
            }
            memberSeen_ = true;
        }
        return takeStructure(MemoryBudget::u16String(frame.key.capacity()));
    };

    // Each turn reads one value start, or closes containers.
    while (true) {
        skipSpace();
        if (atEnd()) return std::nullopt;
        EcmaValue value;
        bool complete = false;
        char32_t c = peek();
        counted(c == u'[' || c == u'{');
        if (c == u'[' || c == u'{') {
            if (stack_.size() >= EcmaJson::kMaxDepth) {
                tooDeep_ = true;
                return std::nullopt;
            }
            ++pos_;
            open(c == u'{');
            skipSpace();
            if (atEnd()) return std::nullopt;
            char32_t closing = c == u'{' ? u'}' : u']';
            if (peek() == closing) {
                ++pos_;
                if (!close(value)) return std::nullopt;
                complete = true;
            } else if (c == u'{') {
                if (peek() != u'"') return std::nullopt;
                if (!readKey(stack_.back())) return std::nullopt;
                skipSpace();
                if (atEnd() || peek() != u':') return std::nullopt;
                ++pos_;
                continue;
            } else {
                continue;
            }
        } else {
            if (!parseScalar(value)) return std::nullopt;
            complete = true;
        }

        // Attach the finished value and close every container that ends here.
        while (complete) {
            if (stack_.empty()) {
                result = std::move(value);
                haveResult = true;
                break;
            }
            Frame& top = stack_.back();
            if (top.isObject) {
                if (!roomFor(members_)) return std::nullopt;
                members_.emplace_back(std::move(top.key), std::move(value));
                top.key.clear();
            } else if (handsOver()) {
                if (!(*onTopElement)(std::move(value))) {
                    declined_ = true;
                    return std::nullopt;
                }
                handedOver();
            } else {
                if (!roomFor(elements_)) return std::nullopt;
                elements_.push_back(std::move(value));
            }
            skipSpace();
            if (atEnd()) return std::nullopt;
            char32_t next = peek();
            ++pos_;
            if (next == u',') {
                if (top.isObject) {
                    skipSpace();
                    if (atEnd() || peek() != u'"') return std::nullopt;
                    if (!readKey(top)) return std::nullopt;
                    skipSpace();
                    if (atEnd() || peek() != u':') return std::nullopt;
                    ++pos_;
                }
                complete = false;
            } else if (next == (top.isObject ? u'}' : u']')) {
                if (!close(value)) return std::nullopt;
            } else {
                return std::nullopt;
            }
        }
        if (haveResult) break;
    }
    skipSpace();
    if (!atEnd()) return std::nullopt;
    return result;
}

// The ASCII characters a JSON string holds as they are.
constexpr std::array<bool, 128> kPlainAscii = [] {
    std::array<bool, 128> plain{};
    for (int c = 0x20; c < 0x7F; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

// Where the run of plain ASCII starting at `from` ends.
size_t plainRunEnd(std::u16string_view text, size_t from) {
    size_t i = from;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi16(0x20);
    const __m128i above = _mm_set1_epi16(0x7E);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // Signed comparisons: units from 0x8000 on count as below 0x20.
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(units, below), _mm_cmpgt_epi16(units, above)),
                         _mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask)) / 2;
    }
#endif
    while (i < text.size() && text[i] < 0x80 && kPlainAscii[text[i]]) ++i;
    return i;
}

// ASCII units to bytes.
void narrow(const char16_t* units, size_t count, char* bytes) {
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 8 <= count; k += 8) {
        const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + k), _mm_packus_epi16(wide, wide));
    }
#endif
    for (; k < count; ++k) bytes[k] = static_cast<char>(units[k]);
}

}  // namespace

std::optional<EcmaValue> EcmaJson::parse(std::u16string_view text, size_t memoryBudget) {
    MemoryBudget budget(memoryBudget);
    return parse(text, budget);
}

std::optional<EcmaValue> EcmaJson::parse(std::u16string_view text, MemoryBudget& budget, Watch* watch) {
    Parser<char16_t> parser(text.data(), text.size(), budget);
    parser.watch = watch;
    return parser.run();
}

std::optional<EcmaValue> EcmaJson::parseUtf8(std::string_view bytes, size_t memoryBudget) {
    MemoryBudget budget(memoryBudget);
    return parseUtf8(bytes, budget);
}

std::optional<EcmaValue> EcmaJson::parseUtf8(std::string_view bytes, MemoryBudget& budget) {
    return Parser<unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), budget).run();
}

std::optional<EcmaValue> EcmaJson::parseUtf8(const Reader& reader, MemoryBudget& budget, Watch* watch) {
    Parser<unsigned char> parser(reader, budget);
    parser.watch = watch;
    return parser.run();
}

bool EcmaJson::forEachElementUtf8(std::string_view bytes, const std::function<bool(EcmaValue&&)>& onElement,
                                  size_t memoryBudget) {
    MemoryBudget budget(memoryBudget);
    return forEachElementUtf8(bytes, onElement, budget);
}

bool EcmaJson::forEachElementUtf8(std::string_view bytes, const std::function<bool(EcmaValue&&)>& onElement,
                                  MemoryBudget& budget) {
    Parser<unsigned char> parser(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), budget);
    parser.onTopElement = &onElement;
    return parser.run().has_value();
}

bool EcmaJson::forEachElementUtf8(const Reader& reader, const std::function<bool(EcmaValue&&)>& onElement,
                                  MemoryBudget& budget, Watch* watch) {
    Parser<unsigned char> parser(reader, budget);
    parser.onTopElement = &onElement;
    parser.watch = watch;
    return parser.run().has_value();
}

std::optional<EcmaValue> EcmaJson::forEachMemberElementUtf8(const Reader& reader, std::u16string_view member,
                                                            const std::function<bool(EcmaValue&&)>& onElement,
                                                            MemoryBudget& budget, Watch* watch) {
    Parser<unsigned char> parser(reader, budget);
    parser.onTopElement = &onElement;
    parser.streamMember = &member;
    parser.watch = watch;
    return parser.run();
}

namespace {

// Up to kEscapedBlock units from `i` in their JSON form, written through a
// small buffer (six bytes a unit at most): the units that take more than
// their one byte, and plain ones among them. Returns where it stopped.
constexpr size_t kEscapedBlock = 256;

size_t appendEscapedBlock(std::string& out, std::u16string_view text, size_t i) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char buffer[6 * kEscapedBlock];
    char* p = buffer;
    const auto hex4 = [&](char16_t c) {
        *p++ = '\\';
        *p++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4) *p++ = kDigits[(c >> shift) & 0xF];
    };
    const auto escape = [&](char e) {
        *p++ = '\\';
        *p++ = e;
    };
    for (const size_t end = std::min(text.size(), i + kEscapedBlock); i < end;) {
        const char16_t c = text[i++];
        switch (c) {
            case u'"': escape('"'); continue;
            case u'\\': escape('\\'); continue;
            case u'\b': escape('b'); continue;
            case u'\f': escape('f'); continue;
            case u'\n': escape('n'); continue;
            case u'\r': escape('r'); continue;
            case u'\t': escape('t'); continue;
            default: break;
        }
        if (c < 0x20) {
            hex4(c);
        } else if (c < 0x80) {
            *p++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
            const char32_t scalar = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i++] - 0xDC00);
            *p++ = static_cast<char>(0xF0 | (scalar >> 18));
            *p++ = static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (scalar & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            hex4(c);  // a lone surrogate
        } else {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.append(buffer, static_cast<size_t>(p - buffer));
    return i;
}

// The JSON form of a string without its quotes.
void appendEscaped(std::string& out, std::u16string_view text) {
    for (size_t i = 0; i < text.size();) {
        // Runs of printable ASCII other than '"' and '\\' go out as they are, in one piece.
        const size_t run = plainRunEnd(text, i);
        if (run > i) {
            const size_t at = out.size();
            out.resize(at + (run - i));
            narrow(text.data() + i, run - i, out.data() + at);
            i = run;
            continue;
        }
        i = appendEscapedBlock(out, text, i);
    }
}

// Counts what a write has written and tells its Written in pieces.
class WriteMeter {
public:
    explicit WriteMeter(const EcmaJson::Written* written) : written_(written && *written ? written : nullptr) {}
    bool counts() const { return written_ != nullptr; }
    void add(size_t units) {
        if (!written_) return;
        unpaid_ += units;
        if (unpaid_ >= EcmaJson::kWritePieceUnits) flush();
    }
    void flush() {
        if (written_ && unpaid_ > 0) (*written_)(unpaid_);
        unpaid_ = 0;
    }

private:
    const EcmaJson::Written* written_;
    size_t unpaid_ = 0;
};

// A long string goes out in pieces, each told to the meter once written; a
// piece never ends between the two halves of a surrogate pair.
void appendQuotedMetered(std::string& out, std::u16string_view text, WriteMeter& meter) {
    out.push_back('"');
    if (!meter.counts()) {
        appendEscaped(out, text);
    } else {
        for (size_t from = 0; from < text.size();) {
            size_t to = std::min(text.size(), from + EcmaJson::kWritePieceUnits);
            if (to < text.size() && (text[to - 1] & 0xFC00) == 0xD800 && (text[to] & 0xFC00) == 0xDC00) ++to;
            appendEscaped(out, text.substr(from, to - from));
            meter.add(to - from);
            from = to;
        }
    }
    out.push_back('"');
}

void appendMetered(std::string& out, const EcmaValue& value, WriteMeter& meter) {
    meter.add(1);
    switch (value.kind()) {
        case EcmaValue::Kind::Null: out += "null"; return;
        case EcmaValue::Kind::Bool: out += value.asBool() ? "true" : "false"; return;
        case EcmaValue::Kind::Number:
            out += std::isfinite(value.asNumber()) ? EcmaNumber::toString(value.asNumber()) : "null";
            return;
        case EcmaValue::Kind::String: appendQuotedMetered(out, value.asString(), meter); return;
        case EcmaValue::Kind::Array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value.asArray()) {
                if (!first) out.push_back(',');
                first = false;
                appendMetered(out, element, meter);
            }
            out.push_back(']');
            return;
        }
        case EcmaValue::Kind::Object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : value.members()) {
                if (!first) out.push_back(',');
                first = false;
                appendQuotedMetered(out, key, meter);
                out.push_back(':');
                appendMetered(out, member, meter);
            }
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

void EcmaJson::appendQuoted(std::string& out, std::u16string_view text, const Written* written) {
    WriteMeter meter(written);
    appendQuotedMetered(out, text, meter);
    meter.flush();
}

void EcmaJson::append(std::string& out, const EcmaValue& value, const Written* written) {
    WriteMeter meter(written);
    appendMetered(out, value, meter);
    meter.flush();
}

std::string EcmaJson::stringify(const EcmaValue& value) {
    std::string out;
    append(out, value);
    return out;
}

}  // namespace vt
