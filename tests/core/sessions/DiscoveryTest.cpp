/*
 * Checks the search for agent session files below a home folder: which folders are searched per
 * source, which files are listed, how they are marked as sub-agent sessions, and in what order
 * they come back. Most tests build a real tree in a temporary home, run discover() on it and
 * compare paths, times and sizes. The fixture supplies the helpers for files, links, times and
 * permissions, and undoes them after each test. Files have to exist before their times are set,
 * and times have to be set before folders are locked. The remaining tests check source names,
 * equality, hashing and environment overrides without a tree.
 */
#include "sessions/Discovery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt {
namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;
using std::chrono::seconds;

// A fresh home folder per test, removed afterwards (permissions restored first
// so that a locked test folder cannot block the clean-up).
class TempHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer,
        // and the string holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "vt-discovery-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
    }

    void TearDown() override
    {
        for (const fs::path& locked : locked_) fs::permissions(locked, fs::perms::owner_all);
        // The overload with an error code does not throw, so a leftover that cannot be removed
        // does not fail the test.
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    // Creates missing parent folders and replaces an existing file. The default content is three
    // bytes long. The returned path is below home and can be passed straight to setTime.
    fs::path file(const std::string& relative, const std::string& content = "{}\n")
    {
        fs::path path = home / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    fs::path folder(const std::string& relative)
    {
        fs::create_directories(home / relative);
        return home / relative;
    }

    // The target is stored as written, so a relative one is resolved from the folder that holds
    // the link, not from home.
    void link(const std::string& target, const std::string& relative)
    {
        fs::create_directories((home / relative).parent_path());
        fs::create_symlink(target, home / relative);
    }

    void lock(const fs::path& path, fs::perms perms)
    {
        // Noted before the permissions change, so TearDown restores them even when the test stops
        // early.
        locked_.push_back(path);
        fs::permissions(path, perms);
    }

    // Sets access and modification time alike. Links are not followed, so a link passed here would
    // get the time itself and its target would keep its own.
    static void setTime(const fs::path& path, int64_t unixSeconds, long nanoseconds = 0)
    {
        timespec times[2] = {{unixSeconds, nanoseconds}, {unixSeconds, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }

    // Gives every regular file below home the same time, so that the result
    // shows the gathering order untouched by the newest-first sort.
    void setAllTimes(int64_t unixSeconds)
    {
        for (auto it = fs::recursive_directory_iterator(home); it != fs::recursive_directory_iterator(); ++it) {
            // is_regular_file() looks through a link to its target, so links need the second check
            // to be left out.
            if (it->is_regular_file() && !it->is_symlink()) setTime(it->path(), unixSeconds);
        }
    }

    // With the default empty environment, a CODEX_HOME or CURSOR_HOME set on the machine running
    // the tests cannot redirect the search.
    Discovery discovery(Discovery::Environment environment = {}) const { return Discovery(home, environment); }

    // Removes a chain of folders named "d" too deep for one path, one level at
    // a time: the level below moves up in place of the one above.
    static void removeDeep(const fs::path& top)
    {
        // A sibling of top: on the same file system, so a rename is enough to move the chain, and
        // outside top, so deleting top does not take the chain with it.
        const fs::path spare = top.parent_path() / "spare";
        while (fs::exists(top / "d")) {
            fs::rename(top / "d", spare);
            // The chain has been moved out, so only what lay beside it at this level is deleted
            // and no long path arises. A chain of 1100 folders becomes one of 1099 with each pass.
            fs::remove_all(top);
            fs::rename(spare, top);
        }
        fs::remove_all(top);
    }

    // Works on the text of the path alone and does not resolve links, so expected values can be
    // written without the random folder name.
    std::string relative(const fs::path& path) const { return path.lexically_relative(home).string(); }

    fs::path home;

private:
    // Paths whose permissions a test changed; TearDown gives the owner full access to them again
    // before deleting.
    std::vector<fs::path> locked_;
};

const std::set<SessionSource> everySource{SessionSource::codex, SessionSource::claudeCode, SessionSource::cursor};

// The part of a discovered session that the listing test compares; time and size are left out.
struct Listed {
    SessionSource source;
    std::string path;  // relative to home
    bool isSubagent;
    friend bool operator==(const Listed&, const Listed&) = default;
};

// Found by GoogleTest when a comparison fails, so that the message shows readable entries instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const Listed& listed)
{
    return out << rawValue(listed.source) << ' ' << listed.path << (listed.isSubagent ? " (subagent)" : "");
}

TEST(SessionSourceTest, CasesRawValuesAndLabelsInOrder)
{
    struct Case {
        SessionSource source;
        std::string_view raw;
        std::string_view label;
    };
    const Case cases[] = {
        {SessionSource::codex, "codex", "Codex"},
        {SessionSource::claudeCode, "claude_code", "Claude Code"},
        {SessionSource::cursor, "cursor", "Cursor"},
    };
    // Stops the test on a mismatch, because the loop indexes both arrays with the same i.
    ASSERT_EQ(allSessionSources.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(allSessionSources[i], cases[i].source);
        EXPECT_EQ(rawValue(cases[i].source), cases[i].raw);
        EXPECT_EQ(label(cases[i].source), cases[i].label);
        EXPECT_EQ(sessionSourceFromRawValue(cases[i].raw), cases[i].source);
    }
}

TEST(SessionSourceTest, OnlyExactRawValuesMatch)
{
    // No trimming, case folding or exchange of hyphen and underscore takes place, and a label is
    // not accepted in place of a raw value.
    for (std::string_view text : {"Codex", "claude-code", "Claude_Code", "Claude Code", "CURSOR", "", " codex"})
        EXPECT_EQ(sessionSourceFromRawValue(text), std::nullopt) << text;
}

TEST(DiscoveredSessionTest, EqualityAndHashCoverEveryField)
{
    const DiscoveredSession base{SessionSource::claudeCode, "/h/.claude/projects/p/a.jsonl", false,
                                 Instant{seconds{1'700'000'000}}, 42};
    // Each copy gets a change in exactly one field, so an equality that overlooked a field would
    // leave one variant equal to base.
    std::vector<DiscoveredSession> variants(5, base);
    variants[0].source = SessionSource::cursor;
    variants[1].url = "/h/.claude/projects/p/b.jsonl";
    variants[2].isSubagentByPath = true;
    variants[3].modified += microseconds{1};
    variants[4].byteSize = 43;

    DiscoveredSession copy = base;
    EXPECT_EQ(copy, base);
    // Equal values must hash alike. Unequal ones may collide, so the test does not compare their
    // hashes but relies on the set size: base plus five variants makes 6.
    EXPECT_EQ(std::hash<DiscoveredSession>{}(copy), std::hash<DiscoveredSession>{}(base));
    std::unordered_set<DiscoveredSession> all{base};
    for (const DiscoveredSession& variant : variants) {
        EXPECT_NE(variant, base);
        all.insert(variant);
    }
    EXPECT_EQ(all.size(), variants.size() + 1);
}

TEST(DiscoveryFoldersTest, EnvironmentOverridesAndDefaults)
{
    const fs::path home = "/home/u";
    struct Case {
        Discovery::Environment environment;
        SessionSource source;
        std::vector<fs::path> folders;
    };
    // CODEX_HOME and CURSOR_HOME each replace the base folder of their own source only. A leading
    // "~" is not expanded: "~/agent" is an ordinary relative path and ends up below the current
    // directory.
    const Case cases[] = {
        {{}, SessionSource::codex, {"/home/u/.codex/sessions"}},
        {{{"CODEX_HOME", "/data/agent"}}, SessionSource::codex, {"/data/agent/sessions"}},
        {{{"CODEX_HOME", "~/agent"}}, SessionSource::codex, {fs::current_path() / "~/agent/sessions"}},
        {{{"CODEX_HOME", "/data/agent"}, {"CURSOR_HOME", "/data/cursor"}},
         SessionSource::claudeCode,
         {"/home/u/.claude/projects"}},
        {{}, SessionSource::cursor, {"/home/u/.cursor/projects", "/home/u/.cursor/subagents"}},
        {{{"CURSOR_HOME", "/c"}}, SessionSource::cursor, {"/c/projects", "/c/subagents"}},
        {{{"CODEX_HOME", "/data/agent"}}, SessionSource::cursor, {"/home/u/.cursor/projects", "/home/u/.cursor/subagents"}},
    };
    for (const Case& c : cases) {
        Discovery discovery(home, c.environment);
        EXPECT_EQ(discovery.folders(c.source), c.folders) << rawValue(c.source);
    }
    EXPECT_EQ(Discovery(home, {{"CODEX_HOME", "/x"}}).codexHome(), fs::path("/x"));
    EXPECT_EQ(Discovery(home, {}).cursorHome(), fs::path("/home/u/.cursor"));
}

TEST(DiscoveryFoldersTest, CurrentUserTakesHomeAndEnvironment)
{
    // The value contains an equals sign itself, so an environment entry must be split at the first
    // one to come back as "a=b".
    ASSERT_EQ(setenv("VT_DISCOVERY_PROBE", "a=b", 1), 0);
    const char* home = std::getenv("HOME");
    Discovery discovery = Discovery::forCurrentUser();
    // HOME may be unset or empty where the tests run; then only a non-empty home is required.
    if (home != nullptr && *home != '\0') {
        EXPECT_EQ(discovery.home(), fs::path(home));
    }
    EXPECT_FALSE(discovery.home().empty());
    // Has to hold before the next line, since at() throws for a missing key.
    ASSERT_TRUE(discovery.environment().contains("VT_DISCOVERY_PROBE"));
    EXPECT_EQ(discovery.environment().at("VT_DISCOVERY_PROBE"), "a=b");
    // The environment belongs to the whole process, so the probe is taken out again for the tests
    // that follow.
    unsetenv("VT_DISCOVERY_PROBE");
}

using DiscoveryTest = TempHome;

TEST_F(DiscoveryTest, ListsOnlyVisibleJsonlRegularFilesInGatheredOrder)
{
    // Every file gets the same time below, so the result is the gathered
    // order: Codex, Claude Code, Cursor "projects", Cursor "subagents", and
    // within a root depth first by name.
    file(".codex/sessions/2025/01/02/b.jsonl");
    // Created after b.jsonl but expected before it, so creation order cannot pass for name order.
    file(".codex/sessions/2025/01/02/a.jsonl");
    file(".codex/sessions/2025/01/02/a.JSONL");
    file(".codex/sessions/2025/01/02/a.jsonl.bak");
    file(".codex/sessions/2025/01/02/.a.jsonl");
    file(".codex/sessions/2025/01/02/notes.json");
    // A hidden folder is skipped with everything in it. This applies below a root only: the roots
    // themselves lie in hidden folders such as .codex.
    file(".codex/sessions/.archive/old.jsonl");
    file(".codex/sessions/subagents/x.jsonl");              // Codex files are never sub-agents
    file(".codex/sessions/b.jsonl/inner.jsonl");             // a folder named like a session is entered, not listed
    file(".codex/sessions/c.jsonl");
    file(".claude/projects/p/s.jsonl");
    file(".claude/projects/p/subagents/agent-1.jsonl");
    file(".claude/projects/p/s/subagents/agent-2.jsonl");
    file(".claude/projects/q/SUBAGENTS/t.jsonl");            // components match case-sensitively
    file(".claude/projects/q/my-subagents/u.jsonl");         // and whole
    file(".cursor/projects/p/agent-transcripts/t.jsonl");
    file(".cursor/projects/p/agent-transcripts/subagents/s.jsonl");
    // Below Cursor's "projects", a file is listed only inside a folder named agent-transcripts, so
    // this one is left out.
    file(".cursor/projects/p/notes/t.jsonl");
    // The file name merely begins like that folder, which is not enough.
    file(".cursor/projects/p/agent-transcripts.jsonl");
    // Files in this root count as sub-agents by the root itself, without another "subagents"
    // folder in their path.
    file(".cursor/subagents/x.jsonl");
    file(".cursor/subagents/deep/y.jsonl");
    file(".cursor/.hidden/z.jsonl");
    // A folder is not listed for its name, and an empty one adds nothing.
    folder(".cursor/subagents/empty.jsonl");
    // Must follow the last file() call, or later files would keep their creation time and sort
    // ahead of the rest.
    setAllTimes(1'700'000'000);

    std::vector<Listed> listed;
    for (const DiscoveredSession& session : discovery().discover(everySource)) {
        EXPECT_TRUE(session.url.is_absolute()) << session.url;
        listed.push_back({session.source, relative(session.url), session.isSubagentByPath});
    }
    // Names are compared byte by byte among files and folders together. The folder "s" therefore
    // comes with its content before "s.jsonl", and "SUBAGENTS" before "my-subagents", since
    // capitals sort before small letters.
    const std::vector<Listed> expected{
        {SessionSource::codex, ".codex/sessions/2025/01/02/a.jsonl", false},
        {SessionSource::codex, ".codex/sessions/2025/01/02/b.jsonl", false},
        {SessionSource::codex, ".codex/sessions/b.jsonl/inner.jsonl", false},
        {SessionSource::codex, ".codex/sessions/c.jsonl", false},
        {SessionSource::codex, ".codex/sessions/subagents/x.jsonl", false},
        {SessionSource::claudeCode, ".claude/projects/p/s/subagents/agent-2.jsonl", true},
        {SessionSource::claudeCode, ".claude/projects/p/s.jsonl", false},
        {SessionSource::claudeCode, ".claude/projects/p/subagents/agent-1.jsonl", true},
        {SessionSource::claudeCode, ".claude/projects/q/SUBAGENTS/t.jsonl", false},
        {SessionSource::claudeCode, ".claude/projects/q/my-subagents/u.jsonl", false},
        {SessionSource::cursor, ".cursor/projects/p/agent-transcripts/subagents/s.jsonl", true},
        {SessionSource::cursor, ".cursor/projects/p/agent-transcripts/t.jsonl", false},
        {SessionSource::cursor, ".cursor/subagents/deep/y.jsonl", true},
        {SessionSource::cursor, ".cursor/subagents/x.jsonl", true},
    };
    EXPECT_EQ(listed, expected);
}

TEST_F(DiscoveryTest, NeverFollowsLinksAndSkipsSpecialAndUndecodableNames)
{
    file("elsewhere/outside.jsonl");
    file(".claude/projects/p/real.jsonl");
    // Three steps up from the folder p lead back to home, so this link and the next have real
    // targets and are left out only because they are links.
    link("../../../elsewhere/outside.jsonl", ".claude/projects/p/file-link.jsonl");
    link("../../../elsewhere", ".claude/projects/p/folder-link");
    // Points to the folder that contains p; a walk that followed it would go round in circles.
    link("..", ".claude/projects/p/loop");
    link("missing.jsonl", ".claude/projects/p/dangling.jsonl");
    // A named pipe with a matching name. It is not a regular file, and opening one for reading can
    // block until a writer appears.
    ASSERT_EQ(mkfifo((home / ".claude/projects/p/x.jsonl").c_str(), 0600), 0);
    file(".claude/projects/p/\xff\xfe.jsonl");
    file(".claude/projects/p/\xc0\xaf/nested.jsonl");  // overlong "/" as a folder name
    file(".claude/projects/p/caf\xc3\xa9.jsonl");      // valid UTF-8 is kept

    std::vector<std::string> paths;
    for (const DiscoveredSession& session : discovery().discover({SessionSource::claudeCode}))
        paths.push_back(relative(session.url));
    // The files carry their real creation times here, so the order returned is not fixed and is
    // sorted away.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{".claude/projects/p/caf\xc3\xa9.jsonl", ".claude/projects/p/real.jsonl"}));
}

TEST_F(DiscoveryTest, RootReachedThroughALinkIsSearched)
{
    file("dotfiles/claude-projects/p/a.jsonl");
    link("../dotfiles/claude-projects", ".claude/projects");
    std::vector<DiscoveredSession> sessions = discovery().discover({SessionSource::claudeCode});
    ASSERT_EQ(sessions.size(), 1u);
    // The address keeps the path through the link instead of the resolved one below dotfiles.
    EXPECT_EQ(sessions[0].url, home / ".claude/projects/p/a.jsonl");
}

TEST_F(DiscoveryTest, NewestFirstWithTimeAndSize)
{
    // The times are given out of order and across sources, so the expected result mixes Codex and
    // Claude Code files and shows that sorting covers the whole list, not each source.
    setTime(file(".codex/sessions/old.jsonl", "12345"), 1'600'000'000);
    // Nanoseconds are cut to whole microseconds: 123,456,789 becomes 123,456 in the expected
    // value.
    setTime(file(".codex/sessions/new.jsonl", ""), 1'700'000'000, 123'456'789);
    setTime(file(".claude/projects/p/middle.jsonl", std::string(70'000, 'x')), 1'650'000'000);
    setTime(file(".cursor/subagents/ancient.jsonl", "1"), -100);  // before 1970

    std::vector<DiscoveredSession> sessions = discovery().discover(everySource);
    ASSERT_EQ(sessions.size(), 4u);
    const DiscoveredSession expected[] = {
        {SessionSource::codex, home / ".codex/sessions/new.jsonl", false,
         Instant{seconds{1'700'000'000} + microseconds{123'456}}, 0},
        {SessionSource::claudeCode, home / ".claude/projects/p/middle.jsonl", false, Instant{seconds{1'650'000'000}},
         70'000},
        {SessionSource::codex, home / ".codex/sessions/old.jsonl", false, Instant{seconds{1'600'000'000}}, 5},
        {SessionSource::cursor, home / ".cursor/subagents/ancient.jsonl", true, Instant{seconds{-100}}, 1},
    };
    for (size_t i = 0; i < sessions.size(); ++i) EXPECT_EQ(sessions[i], expected[i]) << i;
}

TEST_F(DiscoveryTest, OnlyRequestedSourcesAndMissingFoldersAreQuiet)
{
    file(".codex/sessions/a.jsonl");
    file(".claude/projects/p/b.jsonl");
    EXPECT_TRUE(discovery().discover({}).empty());
    EXPECT_TRUE(discovery().discover({SessionSource::cursor}).empty());  // no .cursor at all
    std::vector<DiscoveredSession> claude = discovery().discover({SessionSource::claudeCode});
    ASSERT_EQ(claude.size(), 1u);
    EXPECT_EQ(claude[0].source, SessionSource::claudeCode);

    // A root that is a file, not a folder, yields nothing either.
    file(".cursor/projects");
    // The same source was quiet above because its folder was missing; now the root exists but
    // cannot be opened as a folder.
    EXPECT_TRUE(discovery().discover({SessionSource::cursor}).empty());
}

TEST_F(DiscoveryTest, EnvironmentFoldersAreSearched)
{
    file("agent/sessions/a.jsonl");
    file("cur/projects/p/agent-transcripts/t.jsonl");
    // CODEX_HOME replaces the default folder and does not add to it, so this file must not turn
    // up.
    file(".codex/sessions/ignored.jsonl");
    Discovery::Environment environment{{"CODEX_HOME", (home / "agent").string()}, {"CURSOR_HOME", (home / "cur").string()}};
    std::vector<std::string> paths;
    for (const DiscoveredSession& session : discovery(environment).discover(everySource))
        paths.push_back(relative(session.url));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"agent/sessions/a.jsonl", "cur/projects/p/agent-transcripts/t.jsonl"}));
}

// The walk must not hold a descriptor per level: a file far deeper than the
// descriptor limit is still found, and so are the files beside the chain.
TEST_F(DiscoveryTest, DeepTreesAreWalkedWithinTheDescriptorLimit)
{
    // Made level by level: the whole path is longer than one call may name.
    int fd = open(folder(".claude/projects").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The next level is opened before the current one is closed, so at most two descriptors of the
    // chain are held. A failed mkdirat shows as a failed openat, which ends the loop with fd below
    // zero.
    for (int level = 0; level < 1100 && fd >= 0; ++level) {
        mkdirat(fd, "d", 0700);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    const int deep = openat(fd, "deep.jsonl", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(deep, 0);
    ASSERT_EQ(write(deep, "{}\n", 3), 3);
    close(deep);
    close(fd);
    // Lies two levels down, so the walk must still handle the upper levels properly although the
    // chain goes on far below them.
    file(".claude/projects/d/d/beside.jsonl");
    file(".claude/projects/z.jsonl");

    // The limit is lowered in a child process because an ordinary process cannot raise its hard
    // limit again, and later tests would have to live with it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Soft and hard limit are both 64, far below the 1100 levels, so one open descriptor per
        // level would run out early.
        const rlimit low{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0) _exit(3);
        const auto sessions = discovery().discover({SessionSource::claudeCode});
        std::vector<std::string> names;
        for (const auto& session : sessions) names.push_back(session.url.filename().string());
        std::sort(names.begin(), names.end());
        const bool all = names == std::vector<std::string>{"beside.jsonl", "deep.jsonl", "z.jsonl"};
        // _exit ends the child at once, without running the fixture's TearDown, which would delete
        // the tree the parent still uses, or going on with other tests. Code 3 above means that
        // the limit could not be set.
        _exit(all ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a child that crashed from one that reported a result; the exit code has a meaning only
    // after a normal end.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 means a file was missing";
    // Clean up from the bottom: the path is too long to remove in one call.
    removeDeep(home / ".claude/projects/d");
}

TEST_F(DiscoveryTest, UnreadableFoldersArePassedOver)
{
    file(".claude/projects/a/first.jsonl");
    file(".claude/projects/b/locked.jsonl");
    file(".claude/projects/c/nostat.jsonl");
    file(".claude/projects/d/last.jsonl");
    // Has to come before the locks, since this walk needs to read the folders and reach the files
    // in them.
    setAllTimes(1'700'000'000);
    lock(home / ".claude/projects/b", fs::perms::none);
    // Read permission without execute permission lets the names be listed, but looking up a file
    // inside fails.
    lock(home / ".claude/projects/c", fs::perms::owner_read);  // names readable, attributes not

    std::vector<DiscoveredSession> sessions = discovery().discover({SessionSource::claudeCode});
    std::vector<std::string> paths;
    for (const DiscoveredSession& session : sessions) paths.push_back(relative(session.url));
    if (geteuid() == 0) {
        // Permissions do not stop root; only check that the walk completes.
        EXPECT_EQ(paths.size(), 4u);
        // GTEST_SKIP returns from the test, so the checks below run only when permissions are
        // enforced.
        GTEST_SKIP() << "running as root: folder permissions are not enforced";
    }
    // The file without readable attributes is still listed, last, with unknown values.
    ASSERT_EQ(paths, (std::vector<std::string>{".claude/projects/a/first.jsonl", ".claude/projects/d/last.jsonl",
                                               ".claude/projects/c/nostat.jsonl"}));
    // distantPast is what places the file last in a newest-first list. The two readable files
    // share one time and stay in name order, a before d.
    EXPECT_EQ(sessions[2].modified, distantPast);
    EXPECT_EQ(sessions[2].byteSize, 0);
}

}  // namespace
}  // namespace vt
