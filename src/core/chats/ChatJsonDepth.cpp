/*
 * Walks a JSON text by its syntax alone and answers true at the bracket that would open one
 * container too many, false if the text ends, breaks the grammar or completes one whole value
 * first. Both public functions wrap their input in a small cursor and run the same scanner over
 * it, one unit at a time and without going back. The scanner keeps a stack with one flag per open
 * container, whose size is the current depth. It loops instead of recursing, so nesting costs a
 * stack entry and not a call frame.
 */
#include "chats/ChatJsonDepth.h"

#include <cstdint>
#include <vector>

namespace vt {

namespace {

// Units of the text one at a time: UTF-16 text as it is, UTF-8 pulled from a
// reader a piece at a time. JSON's own syntax is ASCII, so both read alike.
class TextUnits {
public:
    explicit TextUnits(std::u16string_view text) : text_(text) {}
    bool atEnd() const { return at_ >= text_.size(); }
    // Valid only while atEnd() is false; the scanner tests that before it peeks.
    char32_t peek() const { return text_[at_]; }
    void next() { ++at_; }

private:
    std::u16string_view text_;
    size_t at_ = 0;
};

class ReaderUnits {
public:
    // The first piece is pulled here, so that atEnd() and peek() hold from the start; an exception
    // from the reader can therefore already leave the constructor.
    explicit ReaderUnits(const EcmaJson::Reader& reader) : reader_(reader), piece_(size_t{1} << 16) { fill(); }
    bool atEnd() const { return at_ >= size_; }
    // The cast keeps the bytes of a non-ASCII character at 0x80 to 0xFF, where they match no JSON
    // syntax and pass the control character test in string().
    char32_t peek() const { return static_cast<unsigned char>(piece_[at_]); }
    void next() {
        if (++at_ >= size_) fill();
    }

private:
    void fill() {
        at_ = 0;
        size_ = ended_ ? 0 : reader_(piece_.data(), piece_.size());
        // A short piece is not the end, only an empty one is; once it was seen, the reader is not
        // called again.
        ended_ = size_ == 0;
    }

    const EcmaJson::Reader& reader_;
    std::vector<char> piece_;
    size_t at_ = 0;
    size_t size_ = 0;
    bool ended_ = false;
};

bool isDigit(char32_t c) { return c >= u'0' && c <= u'9'; }
bool isHex(char32_t c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The grammar EcmaJson reads, step for step, without values: each function
// answers whether what it read was valid.
template <typename Units>
class Scanner {
public:
    explicit Scanner(Units& in) : in_(in) {}

    bool tooDeep() {
        // Each turn reads one value start, or closes containers (as EcmaJson does).
        while (true) {
            skipSpace();
            if (in_.atEnd()) return false;
            const char32_t c = in_.peek();
            bool complete = false;
            if (c == u'[' || c == u'{') {
                // Tested before the push, so exactly kMaxDepth containers may be open. With a
                // limit of 2, "[[1]]" passes and the third bracket of "[[[" answers true, whatever
                // follows it.
                if (objects_.size() >= EcmaJson::kMaxDepth) return true;  // where the parser stops
                in_.next();
                objects_.push_back(c == u'{');
                skipSpace();
                if (in_.atEnd()) return false;
                const char32_t closing = c == u'{' ? u'}' : u']';
                if (in_.peek() == closing) {
                    in_.next();
                    objects_.pop_back();
                    // An empty container is a finished value at once, so the loop below goes on to
                    // what follows it.
                    complete = true;
                } else if (c == u'{') {
                    if (!key()) return false;
                    continue;
                } else {
                    continue;
                }
            } else {
                if (!scalar()) return false;
                complete = true;
            }
            // One finished value can finish several containers: in {"a":[1]} the 1 is followed by
            // "]", which pops the array, then by "}", which pops the object and leaves the stack
            // empty.
            while (complete) {
                if (objects_.empty()) return false;  // one whole value, no deeper than the limit
                skipSpace();
                if (in_.atEnd()) return false;
                const char32_t next = in_.peek();
                in_.next();
                const bool isObject = objects_.back();
                if (next == u',') {
                    if (isObject) {
                        skipSpace();
                        if (!key()) return false;
                    }
                    // A value must follow the comma. In "[1,]" the next turn takes "]" for a value
                    // start, and scalar() refuses it.
                    complete = false;
                } else if (next == (isObject ? u'}' : u']')) {
                    objects_.pop_back();
                } else {
                    return false;
                }
            }
        }
    }

private:
    void skipSpace() {
        while (!in_.atEnd()) {
            const char32_t c = in_.peek();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return;
            in_.next();
        }
    }

    // A member's key and its colon.
    bool key() {
        // Leading space is not skipped here, so callers do that first.
        if (in_.atEnd() || in_.peek() != u'"' || !string()) return false;
        skipSpace();
        if (in_.atEnd() || in_.peek() != u':') return false;
        in_.next();
        return true;
    }

    bool string() {
        in_.next();  // opening quote
        while (true) {
            if (in_.atEnd()) return false;
            const char32_t c = in_.peek();
            in_.next();
            if (c == u'"') return true;
            if (c < 0x20) return false;
            if (c != u'\\') continue;
            if (in_.atEnd()) return false;
            const char32_t e = in_.peek();
            in_.next();
            if (e == u'u') {
                // Four hex digits are enough; whether surrogates pair up is not checked.
                for (int k = 0; k < 4; ++k) {
                    if (in_.atEnd() || !isHex(in_.peek())) return false;
                    in_.next();
                }
            } else if (e != u'"' && e != u'\\' && e != u'/' && e != u'b' && e != u'f' && e != u'n' && e != u'r' &&
                       e != u't') {
                return false;
            }
        }
    }

    bool digits() {
        if (in_.atEnd() || !isDigit(in_.peek())) return false;
        while (!in_.atEnd() && isDigit(in_.peek())) in_.next();
        return true;
    }

    bool number() {
        if (in_.peek() == u'-') in_.next();
        if (in_.atEnd()) return false;
        // A leading zero stands alone: in "[01]" the number ends after 0, and the 1 is then
        // refused as neither comma nor bracket.
        if (in_.peek() == u'0') {
            in_.next();
        } else if (!digits()) {
            return false;
        }
        if (!in_.atEnd() && in_.peek() == u'.') {
            in_.next();
            if (!digits()) return false;
        }
        if (!in_.atEnd() && (in_.peek() == u'e' || in_.peek() == u'E')) {
            in_.next();
            if (!in_.atEnd() && (in_.peek() == u'+' || in_.peek() == u'-')) in_.next();
            if (!digits()) return false;
        }
        return true;
    }

    bool literal(std::u16string_view word) {
        for (char16_t w : word) {
            if (in_.atEnd() || in_.peek() != w) return false;
            in_.next();
        }
        return true;
    }

    bool scalar() {
        const char32_t c = in_.peek();
        if (c == u'"') return string();
        if (c == u'-' || isDigit(c)) return number();
        if (c == u't') return literal(u"true");
        if (c == u'f') return literal(u"false");
        if (c == u'n') return literal(u"null");
        return false;
    }

    Units& in_;
    std::vector<bool> objects_;  // per open container: whether it is an object
};

}  // namespace

bool ChatJsonDepth::tooDeep(std::u16string_view text) {
    TextUnits units(text);
    return Scanner<TextUnits>(units).tooDeep();
}

bool ChatJsonDepth::tooDeep(const EcmaJson::Reader& reader) {
    // Scanning starts wherever the reader stands, so it must be at the beginning of the text.
    ReaderUnits units(reader);
    return Scanner<ReaderUnits>(units).tooDeep();
}

}  // namespace vt
