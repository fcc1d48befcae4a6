#pragma once

#include "text/PatternCursor.h"

#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Expands a content screen pattern text into every branch it stands for: the
// language the shared texts use (alternation, (?:...) groups, ?, [...] of
// characters and ranges, \b, \w*, \s* and escaped punctuation), each branch a
// string of literal characters and these marks. The matchers and the
// pre-filter's needles are all derived from these branches, so that an edit
// of a pattern text reaches every one of them.
class PatternBranches : PatternCursor {
public:
    static constexpr char kBoundary = '\x01';  // \b
    static constexpr char kWordRun = '\x02';   // \w*
    static constexpr char kSpaceRun = '\x03';  // \s*

    // Every branch of `pattern`, in the order of its alternatives; a form
    // outside the language ends the build (PatternCursor::unsupported).
    static std::vector<std::string> of(std::string_view pattern);

private:
    explicit PatternBranches(std::string_view pattern) { start(pattern); }

    std::vector<std::string> alternation();
    std::vector<std::string> sequence();
    std::vector<std::string> atom();
};

}  // namespace vt
