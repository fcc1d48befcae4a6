// Registering the program with the user's desktop: the entry, the icons and
// the vellumtide:// default handler, in temporary XDG folders.
#include "platform/DesktopRegistration.h"
#include "platform/MimeAppsList.h"

#include "support/TempDir.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr auto scheme = "x-scheme-handler/vellumtide";
constexpr auto entry = "vellumtide.desktop";

struct DefaultCase {
    const char* name;
    const char* before;
    std::optional<const char*> after;  // nothing: left as it is
};

// Every case that changes the list is checked three ways: the exact text, the default read back
// from it, and a second run that finds nothing to do. The key goes after the last line of an
// existing [Default Applications] group, or into a new group at the end, parted from the rest by
// one blank line: three newlines after the last association shrink to two.
TEST(MimeAppsListTest, SetsTheDefaultAsXdgMimeDoesAndKeepsEveryOtherLine) {
    const DefaultCase cases[] = {
        {"no file yet", "", "[Default Applications]\nx-scheme-handler/vellumtide=vellumtide.desktop\n"},
        {"group added after the others",
         "[Added Associations]\ntext/html=firefox.desktop;\n\n\n",
         "[Added Associations]\ntext/html=firefox.desktop;\n\n[Default Applications]\n"
         "x-scheme-handler/vellumtide=vellumtide.desktop\n"},
        {"key goes after the group's last line, before the blank and the next group",
         "# mine\n[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\nimage/png=gimp.desktop;\n",
         "# mine\n[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/vellumtide=vellumtide.desktop\n\n"
         "[Added Associations]\nimage/png=gimp.desktop;\n"},
        {"another handler is replaced",
         "[Default Applications]\nx-scheme-handler/vellumtide=other.desktop;\ntext/html=firefox.desktop\n",
         "[Default Applications]\nx-scheme-handler/vellumtide=vellumtide.desktop\ntext/html=firefox.desktop\n"},
        {"ours listed second is not the default",
         "[Default Applications]\nx-scheme-handler/vellumtide=other.desktop;vellumtide.desktop;\n",
         "[Default Applications]\nx-scheme-handler/vellumtide=vellumtide.desktop\n"},
        {"the key in another group does not count",
         "[Added Associations]\nx-scheme-handler/vellumtide=vellumtide.desktop;",
         "[Added Associations]\nx-scheme-handler/vellumtide=vellumtide.desktop;\n\n[Default Applications]\n"
         "x-scheme-handler/vellumtide=vellumtide.desktop\n"},
        {"already the default", "[Default Applications]\nx-scheme-handler/vellumtide=vellumtide.desktop\n",
         std::nullopt},
        {"already the default, gio's form with blanks",
         "[Default Applications]\nx-scheme-handler/vellumtide = vellumtide.desktop;other.desktop;\n", std::nullopt},
        {"a longer key is another type",
         "[Default Applications]\nx-scheme-handler/vellumtide-beta=vellumtide.desktop",
         "[Default Applications]\nx-scheme-handler/vellumtide-beta=vellumtide.desktop\n"
         "x-scheme-handler/vellumtide=vellumtide.desktop\n"},
    };
    for (const DefaultCase& c : cases) {
        const auto after = MimeAppsList::withDefault(QString::fromUtf8(c.before), scheme, entry);
        if (!c.after) {
            EXPECT_FALSE(after.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(after.has_value()) << c.name;
        EXPECT_EQ(after->toStdString(), *c.after) << c.name;
        // The first program in the value is the default, so other.desktop;vellumtide.desktop;
        // belongs to the other program and is rewritten, while vellumtide.desktop;other.desktop;
        // is left alone.
        EXPECT_EQ(MimeAppsList::defaultFor(*after, scheme), QString(entry)) << c.name;
        // Running the change on its own output must report no change; otherwise each start of the
        // program would rewrite the user's list.
        EXPECT_FALSE(MimeAppsList::withDefault(*after, scheme, entry).has_value()) << c.name << ": not idempotent";
    }
}

TEST(DesktopRegistrationTest, ExecNamesAPlainPathAsItStandsAndQuotesOnlyWhatMustBe) {
    const std::pair<const char*, const char*> cases[] = {
        // Unquoted: generic xdg-open takes the first word of Exec literally.
        {"/opt/Vellumtide/bin/vellumtide", "/opt/Vellumtide/bin/vellumtide %u"},
        {"/home/ann/Apps/Vellum-tide_2.0+x,y@z=w/bin/vellumtide", "/home/ann/Apps/Vellum-tide_2.0+x,y@z=w/bin/vellumtide %u"},
        {"/home/\xc3\xa5sa/Vellumtide/bin/vellumtide", "/home/\xc3\xa5sa/Vellumtide/bin/vellumtide %u"},
        {"/x/semi;colon/v", R"("/x/semi;colon/v" %u)"},
        {"/x/it's/v", R"("/x/it's/v" %u)"},
        {"/x/~tilde/v", R"("/x/~tilde/v" %u)"},
        {"/home/a b/Vellumtide/bin/vellumtide", R"("/home/a b/Vellumtide/bin/vellumtide" %u)"},
        // \ " ` $ take a backslash inside the quotes, then every backslash is doubled.
        {R"(/x/"q"/v)", R"("/x/\\"q\\"/v" %u)"},
        {"/x/$HOME`id`/v", R"("/x/\\$HOME\\`id\\`/v" %u)"},
        {R"(/x/back\slash/v)", R"("/x/back\\\\slash/v" %u)"},
        {"/x/100%u/v", R"("/x/100%%u/v" %u)"},
        {"/x/line\nbreak/v", ""},
        {"/x/tab\there/v", ""},
    };
    for (const auto& [path, exec] : cases)
        EXPECT_EQ(DesktopRegistration::execValue(QString::fromUtf8(path)).toStdString(), exec) << path;
}

class RegistrationFiles : public ::testing::Test {
protected:
    DesktopRegistration::Places places(const std::string& program = "/opt/Vellumtide/bin/vellumtide") const {
        return {QString::fromStdString(program), QString::fromStdString((dir / "data").string()),
                QString::fromStdString((dir / "config").string())};
    }
    fs::path entryFile() const { return dir / "data/applications/vellumtide.desktop"; }
    fs::path mimeapps() const { return dir / "config/mimeapps.list"; }
    static std::string read(const fs::path& file) { return TempDir::read(file); }

    TempDir dir;
};

// The first run must report all it wrote and the second nothing, so the program can register at
// each start without touching files that are already right.
TEST_F(RegistrationFiles, FirstStartRegistersEntryIconsAndHandlerAndAStartAfterChangesNothing) {
    const auto first = DesktopRegistration::apply(places());
    EXPECT_TRUE(first.refused.isEmpty()) << first.refused.toStdString();
    // The entry, nine icon sizes and mimeapps.list.
    EXPECT_EQ(first.written.size(), 11);
    const std::string text = read(entryFile());
    EXPECT_NE(text.find("\nExec=/opt/Vellumtide/bin/vellumtide %u\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=x-scheme-handler/vellumtide;\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("\n") + DesktopRegistration::ownerMark + "\n"), std::string::npos) << text;
    for (const char* size : {"16x16", "48x48", "256x256", "512x512"}) {
        const fs::path icon = dir / "data/icons/hicolor" / size / "apps/vellumtide.png";
        EXPECT_EQ(read(icon), read(fs::path(VT_SOURCE_DIR) / "packaging/icons/hicolor" / size / "apps/vellumtide.png"))
            << size;
    }
    EXPECT_EQ(MimeAppsList::defaultFor(QString::fromStdString(read(mimeapps())), scheme), QString(entry));

    const auto entryTime = fs::last_write_time(entryFile());
    const auto second = DesktopRegistration::apply(places());
    EXPECT_TRUE(second.written.isEmpty()) << second.written.join(", ").toStdString();
    EXPECT_TRUE(second.refused.isEmpty());
    EXPECT_EQ(fs::last_write_time(entryFile()), entryTime);
}

// The program's path stands only in the entry: mimeapps.list names vellumtide.desktop, and the
// icons do not depend on the place. A move therefore costs one written file.
TEST_F(RegistrationFiles, AMovedProgramRewritesOnlyItsEntry) {
    DesktopRegistration::apply(places());
    const auto moved = DesktopRegistration::apply(places("/home/me/Apps/Vellumtide/bin/vellumtide"));
    ASSERT_EQ(moved.written.size(), 1) << moved.written.join(", ").toStdString();
    EXPECT_EQ(fs::path(moved.written[0].toStdString()), entryFile());
    EXPECT_NE(read(entryFile()).find("Exec=/home/me/Apps/Vellumtide/bin/vellumtide %u"), std::string::npos);
}

// A space in the program's path would force quotes into Exec, which a generic xdg-open takes
// literally. The entry then names a link in the data folder that points to the program, so Exec
// stays plain as long as the data folder's own path is plain.
TEST_F(RegistrationFiles, AProgramWhosePathNeedsQuotesRunsThroughALinkThatNeedsNone) {
    const fs::path launcher = dir / "data/Vellumtide/launcher/vellumtide";
    const auto first = DesktopRegistration::apply(places("/home/me/My Apps/Vellumtide/bin/vellumtide"));
    EXPECT_TRUE(first.refused.isEmpty()) << first.refused.toStdString();
    EXPECT_EQ(fs::read_symlink(launcher), "/home/me/My Apps/Vellumtide/bin/vellumtide");
    EXPECT_NE(read(entryFile()).find("\nExec=" + launcher.string() + " %u\n"), std::string::npos) << read(entryFile());
    EXPECT_TRUE(DesktopRegistration::apply(places("/home/me/My Apps/Vellumtide/bin/vellumtide")).written.isEmpty());

    // Moved to another such place: only the link follows.
    const auto moved = DesktopRegistration::apply(places("/home/me/Apps (old)/Vellumtide/bin/vellumtide"));
    // The entry holds the link's path, which is the same for both places, so the one file written
    // is the link.
    ASSERT_EQ(moved.written.size(), 1) << moved.written.join(", ").toStdString();
    EXPECT_EQ(fs::read_symlink(launcher), "/home/me/Apps (old)/Vellumtide/bin/vellumtide");
    // Moved to a plain place: the entry names the program itself again.
    DesktopRegistration::apply(places());
    EXPECT_NE(read(entryFile()).find("\nExec=/opt/Vellumtide/bin/vellumtide %u\n"), std::string::npos);
}

// The entry here has neither the owner mark nor the packaged text, so it counts as the user's own.
// The refusal has to come before the first write: a default set in mimeapps.list would send links
// to the foreign entry.
TEST_F(RegistrationFiles, AnEntryOfSomeoneElseIsLeftAloneAndNothingIsRegistered) {
    const std::string foreign =
        "[Desktop Entry]\nType=Application\nName=My own Vellumtide\nExec=/usr/local/bin/vt %u\n";
    dir.write("data/applications/vellumtide.desktop", foreign);
    const auto outcome = DesktopRegistration::apply(places());
    EXPECT_FALSE(outcome.refused.isEmpty());
    EXPECT_TRUE(outcome.written.isEmpty());
    EXPECT_EQ(read(entryFile()), foreign);
    EXPECT_FALSE(fs::exists(mimeapps()));
}

// An entry without the mark is still recognised as the program's own when it differs from the
// packaged one just in Exec, so an older install is not refused like a foreign entry.
TEST_F(RegistrationFiles, TheEntryScriptsRunInstalledBeforeIsTakenOver) {
    // The packaged entry with only its Exec line changed, without the mark.
    QFile packaged(QString::fromStdString((fs::path(VT_SOURCE_DIR) / "packaging/vellumtide.desktop").string()));
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    QString old = QString::fromUtf8(packaged.readAll());
    // The replacement finds its place only if the packaged entry has exactly this Exec line; a
    // change there has to be repeated here, or the test no longer sets up an old path.
    old.replace("Exec=vellumtide %u", "Exec=\"/old/checkout/build-app/src/app/vellumtide\" %u");
    dir.write("data/applications/vellumtide.desktop", old.toStdString());
    const auto outcome = DesktopRegistration::apply(places());
    EXPECT_TRUE(outcome.refused.isEmpty()) << outcome.refused.toStdString();
    EXPECT_NE(read(entryFile()).find("Exec=/opt/Vellumtide/bin/vellumtide %u"), std::string::npos);
}

TEST_F(RegistrationFiles, OtherDefaultsSurviveAndALinkedListIsWrittenThrough) {
    // The byte e9 is not valid UTF-8 on its own. Decoding the list as UTF-8 and encoding it again
    // would turn it into a three-byte replacement character, which the comparison of raw bytes
    // below would show.
    const std::string mine = "[Default Applications]\ntext/html=firefox.desktop\n# caf\xe9 in Latin-1\n";
    const fs::path real = dir.write("dotfiles/mimeapps.list", mine);
    fs::create_directories(dir / "config");
    fs::create_symlink(real, mimeapps());
    DesktopRegistration::apply(places());
    // A new file renamed over the list would replace the link and leave the real file in the
    // dotfiles folder without the change.
    EXPECT_TRUE(fs::is_symlink(mimeapps()));
    EXPECT_EQ(read(real), mine + "x-scheme-handler/vellumtide=vellumtide.desktop\n");
}

TEST_F(RegistrationFiles, AnUnreadableListIsNeverReplaced) {
    // A folder in its place cannot be read, even by root.
    fs::create_directories(mimeapps() / "kept");
    const auto outcome = DesktopRegistration::apply(places());
    EXPECT_FALSE(outcome.refused.isEmpty());
    EXPECT_TRUE(fs::is_directory(mimeapps() / "kept"));
}

// With both base folders empty there is no place to write to, which has to come back as a refusal.
TEST_F(RegistrationFiles, WithoutAHomeNothingIsWritten) {
    auto where = places();
    where.dataHome.clear();
    where.configHome.clear();
    EXPECT_FALSE(DesktopRegistration::apply(where).refused.isEmpty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace vt
