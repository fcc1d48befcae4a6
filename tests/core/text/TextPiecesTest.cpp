/*
 * Checks that splitting a text at a separator drops the empty pieces which leading, trailing or
 * doubled separators would leave, while spaces and dots inside a piece are kept.
 */
#include "text/TextPieces.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(TextPieces, EmptyPiecesAreLeftOut) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(TextPieces::nonEmpty("a/b", '/'), (Pieces{"a", "b"}));
    EXPECT_EQ(TextPieces::nonEmpty("//a//b c/", '/'), (Pieces{"a", "b c"}));
    EXPECT_EQ(TextPieces::nonEmpty("./..", '/'), (Pieces{".", ".."}));
    EXPECT_EQ(TextPieces::nonEmpty("", '/'), Pieces{});
    EXPECT_EQ(TextPieces::nonEmpty("///", '/'), Pieces{});
    EXPECT_EQ(TextPieces::nonEmpty("1.2-beta", '.'), (Pieces{"1", "2-beta"}));
}

}  // namespace
}  // namespace vt
