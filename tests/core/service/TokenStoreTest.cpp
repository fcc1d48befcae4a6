#include "service/TokenStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {
namespace {

using test::TempDir;

unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TokenStoreTest, SavesReplacesAndDeletesWithPrivatePermissions) {
    TempDir dir;
    const TokenStore store(dir / "data" / "Vellumtide");
    EXPECT_EQ(store.read(), std::nullopt);

    ASSERT_TRUE(store.save("first-token"));
    EXPECT_EQ(store.read(), "first-token");
    EXPECT_EQ(TempDir::read(store.directory() / "token"), "first-token");  // no line end added
    EXPECT_EQ(modeOf(store.directory()), 0700u);
    EXPECT_EQ(modeOf(dir / "data"), 0700u);
    EXPECT_EQ(modeOf(store.directory() / "token"), 0600u);

    // Replacing an existing token: same file name, new content, no leftovers,
    // and the folder is put back to 0700 whatever it was.
    std::filesystem::permissions(store.directory(), std::filesystem::perms(0755));
    ASSERT_TRUE(store.save("second-token"));
    EXPECT_EQ(store.read(), "second-token");
    EXPECT_EQ(modeOf(store.directory()), 0700u);
    EXPECT_EQ(modeOf(store.directory() / "token"), 0600u);
    EXPECT_EQ(entriesOf(store.directory()), std::vector<std::string>{"token"});

    store.deleteToken();
    EXPECT_EQ(store.read(), std::nullopt);
    EXPECT_TRUE(entriesOf(store.directory()).empty());
    store.deleteToken();  // nothing to delete is no failure
}

TEST(TokenStoreTest, ReplacingIsAtomicForReaders) {
    TempDir dir;
    const TokenStore store(dir.path());
    ASSERT_TRUE(store.save("old"));
    struct stat oldInfo {};
    ASSERT_EQ(::stat((dir / "token").c_str(), &oldInfo), 0);
    ASSERT_TRUE(store.save("new"));
    struct stat newInfo {};
    ASSERT_EQ(::stat((dir / "token").c_str(), &newInfo), 0);
    // A new file took the old one's name: a reader holding the old file still
    // reads the whole old token, and the name never points at a partial file.
    EXPECT_NE(oldInfo.st_ino, newInfo.st_ino);
}

TEST(TokenStoreTest, ReadingTrimsAndRejects) {
    TempDir dir;
    const TokenStore store(dir.path());
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {" tok-en\n", "tok-en"},
        {"\t\xC2\xA0tok\xE2\x80\xA8", "tok"},  // no-break space and line separator are white space too
        {" \n\r\n ", std::nullopt},
        {"", std::nullopt},
        {"to\xFFken", std::nullopt},  // not UTF-8
        {"inner space kept", "inner space kept"},
    };
    for (const auto& [content, expected] : cases) {
        dir.write("token", content);
        EXPECT_EQ(store.read(), expected) << content;
    }
}

TEST(TokenStoreTest, OnlyARegularFileIsRead) {
    TempDir dir;
    const TokenStore store(dir / "store");
    std::filesystem::create_directories(dir / "store");
    // A FIFO named "token" must not hang the read.
    ASSERT_EQ(::mkfifo((dir / "store" / "token").c_str(), 0600), 0);
    EXPECT_EQ(store.read(), std::nullopt);
    std::filesystem::remove(dir / "store" / "token");
    // A link in the token's place is not followed.
    dir.write("elsewhere", "tok");
    std::filesystem::create_symlink(dir / "elsewhere", dir / "store" / "token");
    EXPECT_EQ(store.read(), std::nullopt);
}

// Handing a file to another user takes root; an unprivileged run skips this.
TEST(TokenStoreTest, ATokenOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    constexpr uid_t kOther = 65534;
    TempDir dir;
    std::filesystem::create_directories(dir / "theirs");
    dir.write("theirs/token", "planted");
    ASSERT_EQ(::chown((dir / "theirs").c_str(), kOther, kOther), 0);
    // Their folder, reached directly or through a link of ours.
    EXPECT_EQ(TokenStore(dir / "theirs").read(), std::nullopt);
    std::filesystem::create_directory_symlink(dir / "theirs", dir / "link");
    EXPECT_EQ(TokenStore(dir / "link").read(), std::nullopt);
    // Our folder, their file.
    std::filesystem::create_directories(dir / "mine");
    dir.write("mine/token", "planted");
    ASSERT_EQ(::chown((dir / "mine" / "token").c_str(), kOther, kOther), 0);
    EXPECT_EQ(TokenStore(dir / "mine").read(), std::nullopt);
    // The same file given back reads.
    ASSERT_EQ(::chown((dir / "mine" / "token").c_str(), 0, 0), 0);
    EXPECT_EQ(TokenStore(dir / "mine").read(), "planted");
}

TEST(TokenStoreTest, AFailedSaveReportsFalseAndLeavesNoTemporaryFile) {
    // The token name taken by a folder: the rename fails and the temporary
    // file holding the token goes with it.
    TempDir dir;
    const TokenStore blocked(dir / "blocked");
    std::filesystem::create_directories(dir / "blocked" / "token" / "inside");
    EXPECT_FALSE(blocked.save("secret"));
    EXPECT_EQ(entriesOf(dir / "blocked"), std::vector<std::string>{"token"});
    EXPECT_EQ(blocked.read(), std::nullopt);

    // A parent that is a file: the folder cannot be made.
    dir.write("plain", "x");
    EXPECT_FALSE(TokenStore(dir / "plain" / "Vellumtide").save("secret"));
}

TEST(TokenStoreTest, AnUnwritableFolderFailsTheSave) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    std::filesystem::create_directories(dir / "locked");
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(TokenStore(dir / "locked" / "Vellumtide").save("token"));
}

TEST(TokenStoreTest, TheDefaultFolderFollowsXdgDataHome) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(TokenStore::defaultDirectory(), "/data/home/Vellumtide");
    EXPECT_EQ(TokenStore().directory(), "/data/home/Vellumtide");
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const auto underHome = std::filesystem::path(home) / ".local/share/Vellumtide";
    if (!home.empty()) {
        EXPECT_EQ(TokenStore::defaultDirectory(), underHome);
        ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(TokenStore::defaultDirectory(), underHome);
    }
    if (previous) ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
}

}  // namespace
}  // namespace vt
