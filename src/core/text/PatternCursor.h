#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

// Reads one of the content screen's pattern texts a character at a time, for
// the automata built from them. The texts are the program's own: a form a
// builder does not know is a fault of the program, so it ends the build.
class PatternCursor {
public:
    [[noreturn]] static void unsupported(std::string_view pattern);

protected:
    // Reads `pattern` from its first character.
    void start(std::string_view pattern) {
        text_ = pattern;
        pos_ = 0;
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    // Whether the next character is `c` (never at the end).
    bool nextIs(char c) const { return !atEnd() && text_[pos_] == c; }
    // The next character, which must be there.
    char peek() const;
    char next();
    // Reads `text`, which must come next.
    void expect(std::string_view text);
    [[noreturn]] void unsupported() const { unsupported(text_); }
    // The members of a bracket whose "[" was read, ranges spelled out, up to
    // and past its "]". A form not read here as ICU reads it (negation,
    // escapes, nested sets, set operators, a bare hyphen inside) ends the
    // build.
    std::string bracketMembers();

    std::string_view text_;
    size_t pos_ = 0;

private:
    // One member character of a bracket, taken; `first` when it comes right
    // after the "[".
    char bracketMember(bool first);
};

}  // namespace vt
