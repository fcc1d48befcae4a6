// The Sources page's rules without widgets: badges, folder lists, the folder
// test, the browser cards' sent counts and the store links' help.
#include "sources/SourcesPresenter.h"

#include "sources/SourcesStrings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

namespace P = SourcesPresenter;
namespace S = SourcesStrings;
namespace fs = std::filesystem;
using Tone = P::Badge::Tone;

// Three rules in order of precedence: the switch being off beats everything, a missing folder
// beats the count, and only a source that is both on and found shows its number of sessions.
TEST(SourcesPresenterTest, TheBadgeSaysOffThenNotFoundThenTheCount) {
    struct Case {
        bool enabled;
        bool found;
        int count;
        P::Badge badge;
    };
    // The first three rows carry a count of 3 to prove it is ignored while the source is off or
    // not found. In the rest, zero sessions still gets the good tone, only 1 takes the singular,
    // and 1234 is written without a thousands separator.
    const Case cases[] = {
        {false, false, 3, {S::badgeOff, "pause.circle", Tone::muted}},
        {false, true, 3, {S::badgeOff, "pause.circle", Tone::muted}},
        {true, false, 3, {S::badgeNotFound, "questionmark.circle", Tone::muted}},
        {true, true, 0, {"0 sessions", "tray.full", Tone::good}},
        {true, true, 1, {"1 session", "tray.full", Tone::good}},
        {true, true, 2, {"2 sessions", "tray.full", Tone::good}},
        {true, true, 1234, {"1234 sessions", "tray.full", Tone::good}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.found << c.count);
        EXPECT_EQ(P::localBadge(c.enabled, c.found, c.count), c.badge);
    }
    // The table compares against the same constant the presenter can use, so a changed wording
    // would pass there; this line pins the text itself.
    EXPECT_EQ(S::badgeNotFound, QStringLiteral("Not found on this computer"));
}

TEST(SourcesPresenterTest, ControlsAndOpacityFollowTheSwitchAndTheFolder) {
    struct Case {
        bool enabled;
        bool found;
        bool view;
        bool show;
        double opacity;
    };
    // All four combinations of switch and folder. The view control follows the switch alone, and
    // opacity drops to 0.7 whenever the switch is off, even if the folder exists. Opacity is
    // compared exactly, so a computed value that is merely close to 0.7 fails.
    for (const Case c : {Case{true, true, true, true, 1.0}, Case{true, false, true, false, 1.0},
                         Case{false, true, false, true, 0.7}, Case{false, false, false, false, 0.7}}) {
        const P::LocalCard card = P::localCard({SessionSource::cursor, c.enabled, c.found, 4, {}, {}});
        EXPECT_EQ(card.viewEnabled, c.view);
        EXPECT_EQ(card.showEnabled, c.show) << "Show in Folder depends on the folder alone";
        EXPECT_EQ(card.opacity, c.opacity);
    }
    const P::LocalCard card = P::localCard({SessionSource::claudeCode, true, true, 1, {}, {}});
    EXPECT_EQ(card.label, QStringLiteral("Claude Code"));
    EXPECT_EQ(card.blurb, QStringLiteral("Anthropic's coding agent."));
    EXPECT_EQ(card.platformKey, QStringLiteral("claude_code"));
    EXPECT_EQ(card.switchName, QStringLiteral("Look for Claude Code sessions"));
}

TEST(SourcesPresenterTest, FoldersAreListedWithTheHomeAsTildeOnlyAtPathBoundaries) {
    struct Case {
        std::vector<fs::path> folders;
        QString home;
        QString shown;
    };
    // The home must match up to a separator: "/home/anna" starts with "/home/ann" but is another
    // user's folder, so it stays whole. A trailing slash on the home changes nothing, a home of
    // "/" shortens nothing, and several folders are joined by a newline with none at the end.
    const Case cases[] = {
        {{"/home/ann/.codex/sessions"}, "/home/ann", "~/.codex/sessions"},
        {{"/home/ann/.cursor/projects", "/home/ann/.cursor/subagents"}, "/home/ann",
         "~/.cursor/projects\n~/.cursor/subagents"},
        {{"/srv/codex/sessions"}, "/home/ann", "/srv/codex/sessions"},  // CODEX_HOME outside the home
        {{"/home/anna/.claude/projects"}, "/home/ann", "/home/anna/.claude/projects"},
        {{"/home/ann/.claude/projects"}, "/home/ann/", "~/.claude/projects"},
        {{"/.codex/sessions"}, "/", "/.codex/sessions"},
    };
    for (const Case& c : cases) EXPECT_EQ(P::folderList(c.folders, c.home), c.shown);
}

TEST(SourcesPresenterTest, TheFolderTestTakesTheFirstPathWhereAnythingExists) {
    test::TempDir dir;
    fs::create_directories(dir / "empty");
    dir.write("file-in-the-way", "x");
    fs::create_directories(dir / "subagents");
    const fs::path missing = dir / "missing";
    // A path beneath a regular file cannot exist, and looking it up fails differently from a plain
    // missing name. It must still count as absent, without an error escaping.
    const fs::path unreachable = dir / "file-in-the-way" / "below";

    EXPECT_EQ(P::firstExisting({dir / "empty"}), dir / "empty") << "an empty folder counts";
    EXPECT_EQ(P::firstExisting({dir / "file-in-the-way"}), dir / "file-in-the-way") << "so does a file";
    EXPECT_EQ(P::firstExisting({missing, dir / "subagents"}), dir / "subagents") << "Cursor's second folder";
    EXPECT_EQ(P::firstExisting({missing, unreachable}), std::nullopt);
    EXPECT_EQ(P::firstExisting({}), std::nullopt);
}

TEST(SourcesPresenterTest, SentBadgesCountExactKeysAndSayWhenMorePagesExist) {
    // Entries 0 to 2 are "chatgpt". Entry 4 differs only in case, so a case-insensitive match
    // would give 4 instead of 3.
    std::vector<Submission> submissions(6);
    for (int i = 0; i < 3; ++i) submissions[static_cast<size_t>(i)].source = "chatgpt";
    submissions[3].source = "claude_code";
    submissions[4].source = "ChatGPT";
    submissions[5].source = "claude_chat";
    EXPECT_EQ(P::sentCount(submissions, "chatgpt"), 3);
    EXPECT_EQ(P::sentCount(submissions, "claude_chat"), 1) << "the local Claude Code source is not the chat site";
    EXPECT_EQ(P::sentCount(submissions, "grok"), 0);

    struct Case {
        int sent;
        bool more;
        std::optional<QString> badge;
    };
    // Nothing sent means no badge, even when more pages exist. Otherwise the plus marks the count
    // as a lower bound: 3 with more pages to come reads "3+ sent".
    for (const Case& c : {Case{0, false, std::nullopt}, Case{0, true, std::nullopt}, Case{3, false, "3 sent"},
                          Case{3, true, "3+ sent"}, Case{1, false, "1 sent"}}) {
        EXPECT_EQ(P::sentBadge(c.sent, c.more), c.badge);
    }
}

TEST(SourcesPresenterTest, StoreLinksNameTheirStore) {
    EXPECT_EQ(P::storeHelp("chrome"), QStringLiteral("Opens the Chrome Web Store page"));
    EXPECT_EQ(P::storeHelp("firefox"), QStringLiteral("Opens the Firefox Add-ons page"));
}

}  // namespace
}  // namespace vt
