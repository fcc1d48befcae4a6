/*
 * Expands a small subset of regular expressions into the list of strings it stands for, by
 * recursive descent: an alternation joins the lists of its sequences, a sequence combines those of
 * its atoms, and a group is an alternation again. Word boundaries and starred word or space
 * classes become single marker characters in the strings.
 */
#include "text/PatternBranches.h"

#include <utility>

namespace vt {

namespace {

bool isAsciiWord(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

std::vector<std::string> PatternBranches::of(std::string_view pattern) {
    PatternBranches branches(pattern);
    std::vector<std::string> out = branches.alternation();
    // Parsing stops early only at a closing parenthesis that no group opened.
    if (!branches.atEnd()) branches.unsupported();
    return out;
}

std::vector<std::string> PatternBranches::alternation() {
    std::vector<std::string> out = sequence();
    while (nextIs('|')) {
        ++pos_;
        std::vector<std::string> more = sequence();
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

std::vector<std::string> PatternBranches::sequence() {
    // Starts with one empty string, as a product with an empty list would stay empty.
    std::vector<std::string> out{""};
    while (pos_ < text_.size() && text_[pos_] != '|' && text_[pos_] != ')') {
        std::vector<std::string> item = atom();
        if (nextIs('?')) {
            ++pos_;
            // The empty choice stands for leaving the item out: "ab?" gives "ab" and "a".
            item.emplace_back();
        }
        std::vector<std::string> product;
        for (const auto& head : out) {
            // List lengths multiply: "[ab][cd]" gives "ac", "ad", "bc" and "bd".
            for (const auto& tail : item) product.push_back(head + tail);
        }
        out = std::move(product);
    }
    return out;
}

std::vector<std::string> PatternBranches::atom() {
    const char c = next();
    if (c == '(') {
        expect("?:");
        std::vector<std::string> inner = alternation();
        expect(")");
        return inner;
    }
    if (c == '[') {
        std::vector<std::string> out;
        for (char member : bracketMembers()) out.emplace_back(1, member);
        return out;
    }
    if (c == '\\') {
        const char e = next();
        if (e == 'b') return {std::string(1, kBoundary)};
        if (e == 'w' || e == 's') {
            expect("*");
            return {std::string(1, e == 'w' ? kWordRun : kSpaceRun)};
        }
        if (isAsciiWord(e) || (e >= 'A' && e <= 'Z')) unsupported();
        return {std::string(1, e)};
    }
    if (std::string_view(".^$*+{}?)|]").find(c) != std::string_view::npos) unsupported();
    return {std::string(1, c)};
}

}  // namespace vt
