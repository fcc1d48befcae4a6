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

}  // namespace vt
