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

std::string PatternCursor::bracketMembers() {
    std::string members;
    while (peek() != ']') {
        const char low = next();
        char high = low;
        if (peek() == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] != ']') {
            high = text_[pos_ + 1];
            pos_ += 2;
        }
        for (char c = low; c <= high; ++c) members += c;
    }
    ++pos_;
    return members;
}

}  // namespace vt
