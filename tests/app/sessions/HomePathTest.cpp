// Paths shown with the home folder as "~", only where it is a whole folder.
#include "sessions/HomePath.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// One path and home folder with the text expected for them; name only labels the case in a
// failure.
struct Case {
    const char* name;
    QString path;
    QString home;
    QString shown;
};

TEST(HomePath, HomeBecomesTildeOnlyAtComponentBoundaries) {
    // A match counts only where a slash or the end of the path follows: "/home/ann" is replaced
    // twice in the "/backup" path, giving "/backup~/x~/s.jsonl", but not in "/home/anna", where an
    // "a" comes next. A home of "/" or "" must leave the path as it is.
    const std::vector<Case> cases = {
        {"at the start", "/home/ann/.claude/s.jsonl", "/home/ann", "~/.claude/s.jsonl"},
        {"home with a trailing slash", "/home/ann/s.jsonl", "/home/ann/", "~/s.jsonl"},
        {"the home itself", "/home/ann", "/home/ann", "~"},
        {"not inside a longer name", "/home/anna/s.jsonl", "/home/ann", "/home/anna/s.jsonl"},
        {"wherever it occurs", "/backup/home/ann/x/home/ann/s.jsonl", "/home/ann", "/backup~/x~/s.jsonl"},
        {"root home changes nothing", "/home/ann/s.jsonl", "/", "/home/ann/s.jsonl"},
        {"empty home changes nothing", "/home/ann/s.jsonl", "", "/home/ann/s.jsonl"},
        {"elsewhere", "/srv/s.jsonl", "/home/ann", "/srv/s.jsonl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HomePath::abbreviate(c.path, c.home), c.shown);
    }
}

}  // namespace
}  // namespace vt
