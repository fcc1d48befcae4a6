#include "text/PatternCursor.h"

#include <stdexcept>
#include <string>

namespace vt {

void PatternCursor::unsupported(std::string_view pattern) {
    throw std::logic_error("content screen pattern form not supported: " + std::string(pattern));
}

char PatternCursor::peek() const {
    if (atEnd()) unsupported();
    return text_[pos_];
}

char PatternCursor::next() {
    const char c = peek();
    ++pos_;
    return c;
}

void PatternCursor::expect(std::string_view text) {
    if (text_.substr(pos_, text.size()) != text) unsupported();
    pos_ += text.size();
}

// Only the forms read here as ICU reads them are taken: plain ASCII members,
// ranges between two of them in order, and a hyphen at either end. ICU gives
// the others another meaning ([^-] is every character but the hyphen, [\-]
// and [\^] hold no backslash, [a--b] is a difference, []a] holds "]") or
// refuses them, so they end the build rather than be guessed at.
std::string PatternCursor::bracketMembers() {
    const size_t open = pos_;
    std::string members;
    while (peek() != ']') {
        if (nextIs('-')) {
            const bool atAnEnd = pos_ == open || (pos_ + 1 < text_.size() && text_[pos_ + 1] == ']');
            if (!atAnEnd || (pos_ + 1 < text_.size() && text_[pos_ + 1] == '-')) unsupported();
            members += next();
            continue;
        }
        const char low = bracketMember(pos_ == open);
        char high = low;
        if (nextIs('-') && pos_ + 1 < text_.size() && text_[pos_ + 1] != ']') {
            ++pos_;
            high = bracketMember(false);
            if (high < low) unsupported();
        }
        for (char c = low;; ++c) {
            members += c;
            if (c == high) break;
        }
    }
    if (pos_ == open) unsupported();
    ++pos_;
    return members;
}

char PatternCursor::bracketMember(bool first) {
    const char c = next();
    const bool printable = c >= ' ' && c <= '~';
    const bool special = std::string_view("\\[]&-").find(c) != std::string_view::npos;
    const bool specialFirst = first && (c == '^' || c == ':');
    if (!printable || special || specialFirst) unsupported();
    return c;
}

}  // namespace vt
