/*
 * Writes tar.gz archives entry by entry, unpacks them into a work folder and checks either the
 * files that result or the error thrown. Entries that would reach outside the Vellumtide folder
 * must give the kind Unsafe, and archives that cannot be read the kind Unreadable. The tables of
 * refused entries add them to an otherwise complete bundle, so that the added ones are the cause
 * of the refusal. The work folder is emptied between those cases, so nothing left by one can
 * affect the next.
 */
#include "update/ReleaseArchive.h"

#include "TestArchive.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace vt {
namespace {

namespace fs = std::filesystem;
using Entry = test::TestArchive::Entry;
using test::TempDir;
using test::TestArchive;

class ReleaseArchiveTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path archive = dir / "release.tar.gz";
    fs::path destination = dir / "work";

    void SetUp() override { fs::create_directories(destination); }

    // Packs and unpacks the entries and gives the kind of the error thrown. If nothing is thrown,
    // the test is marked as failed and Unreadable is returned just to have a value; an exception
    // of another type passes through to the test.
    ReleaseArchive::Error::Kind failureOf(const std::vector<Entry>& entries)
    {
        TestArchive::write(archive, entries);
        try {
            ReleaseArchive::unpack(archive, destination);
        } catch (const ReleaseArchive::Error& error) {
            return error.kind();
        }
        ADD_FAILURE() << "the archive was expected to be refused";
        return ReleaseArchive::Error::Kind::Unreadable;
    }
};

TEST_F(ReleaseArchiveTest, UnpacksABundleWithModesAndInnerLinks)
{
    auto entries = TestArchive::bundle("2.0.0");
    // A leading ./ in a name must not count as another top folder.
    entries.push_back(TestArchive::file("./Vellumtide/lib/libx.so", "elf", 0755));
    // Followed from Vellumtide/lib this ends at Vellumtide/bin/vellumtide: it climbs, but stays
    // inside the bundle, so it is kept.
    entries.push_back(TestArchive::symlink("Vellumtide/lib/up", "../bin/vellumtide"));
    TestArchive::write(archive, entries);
    ReleaseArchive::unpack(archive, destination);

    fs::path bundle = destination / "Vellumtide";
    EXPECT_EQ(TempDir::read(bundle / "bin" / "vellumtide"), TestArchive::launcher("2.0.0"));
    EXPECT_EQ(fs::status(bundle / "bin" / "vellumtide").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(fs::read_symlink(bundle / "bin" / "current"), "vellumtide");
    EXPECT_EQ(TempDir::read(bundle / "lib" / "up"), TestArchive::launcher("2.0.0"));
}

TEST_F(ReleaseArchiveTest, NoUnpackedModeGoesBeyond0755)
{
    struct Case {
        Entry entry;
        int mode;  // on disk
    };
    // The mode on disk is the archived one without the setuid and sticky bits and without write
    // permission for group and others: 0666 gives 0644, 0775 and 04777 give 0755, 01644 gives
    // 0644. Nothing is added, so the narrower 0700 stays as it is.
    const Case cases[] = {
        {Entry{"Vellumtide/", Entry::Type::Folder, "", 0777}, 0755},
        {Entry{"Vellumtide/shared/", Entry::Type::Folder, "", 0775}, 0755},
        {Entry{"Vellumtide/private/", Entry::Type::Folder, "", 0700}, 0700},
        {TestArchive::file("Vellumtide/data.json", "{}", 0666), 0644},
        {TestArchive::file("Vellumtide/group.txt", "g", 0664), 0644},
        {TestArchive::file("Vellumtide/program", "#!/bin/sh\n", 0775), 0755},
        {TestArchive::file("Vellumtide/setuid", "#!/bin/sh\n", 04777), 0755},
        {TestArchive::file("Vellumtide/sticky", "s", 01644), 0644},
    };
    std::vector<Entry> entries;
    for (const Case& c : cases)
        entries.push_back(c.entry);
    TestArchive::write(archive, entries);
    ReleaseArchive::unpack(archive, destination);
    for (const Case& c : cases) {
        struct stat info {};
        ASSERT_EQ(::stat((destination / c.entry.name).c_str(), &info), 0) << c.entry.name;
        // The mask 07777 keeps the setuid, setgid and sticky bits in the comparison; with 0777 a
        // setuid bit left on disk would go unnoticed.
        EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.mode)) << c.entry.name;
    }
}

TEST_F(ReleaseArchiveTest, RefusesEntriesThatWouldLandOutsideTheBundle)
{
    struct Case {
        const char* what;
        Entry entry;
    };
    // Seen from the work folder, Vellumtide/../../escaped lands in dir and
    // Vellumtide/bin/../../escaped in the work folder itself, which is why both places are looked
    // at below. A link is judged from the folder that holds it: ../../escaped in Vellumtide/bin
    // also ends in the work folder.
    const Case cases[] = {
        {"dot-dot", TestArchive::file("Vellumtide/../../escaped", "x")},
        {"dot-dot inside", TestArchive::file("Vellumtide/bin/../../escaped", "x")},
        {"absolute", TestArchive::file((dir / "escaped").string(), "x")},
        {"other top folder", TestArchive::file("Other/escaped", "x")},
        {"loose file", TestArchive::file("escaped", "x")},
        {"absolute link", TestArchive::symlink("Vellumtide/etc", "/etc")},
        {"link above the bundle", TestArchive::symlink("Vellumtide/bin/up", "../../escaped")},
        {"link to the work folder", TestArchive::symlink("Vellumtide/work", "..")},
        {"bundle folder as a link", TestArchive::symlink("Vellumtide", ".")},
        {"hard link outside", Entry{"Vellumtide/hard", Entry::Type::Hardlink, "../escaped"}},
        {"fifo", Entry{"Vellumtide/pipe", Entry::Type::Fifo}},
    };
    for (const Case& c : cases) {
        auto entries = TestArchive::bundle("2.0.0");
        entries.push_back(c.entry);
        EXPECT_EQ(failureOf(entries), ReleaseArchive::Error::Kind::Unsafe) << c.what;
        EXPECT_FALSE(fs::exists(dir / "escaped")) << c.what;
        EXPECT_FALSE(fs::exists(destination / "escaped")) << c.what;
        fs::remove_all(destination);
        fs::create_directories(destination);
    }
}

TEST_F(ReleaseArchiveTest, RefusesLinksThatLeaveTheBundleByWayOfItsOwnLinks)
{
    // Each link's text looks inside the bundle; followed on disk, each ends
    // in the work folder or above it.
    using Entries = std::vector<Entry>;
    struct Case {
        const char* what;
        Entries entries;
    };
    // The link here leads to the bundle, so here/.. is the work folder, though as plain text it
    // reduces to the bundle. In the second case the link being climbed through comes after the one
    // that uses it, so looking at the disk when out arrives would not show the problem. In the
    // third, the hard link gives the symlink a second name one folder higher, where
    // ../bin/vellumtide starts from Vellumtide and so ends in the work folder.
    const Case cases[] = {
        {"climb after a link", Entries{TestArchive::symlink("Vellumtide/here", "."),
                                       TestArchive::symlink("Vellumtide/out", "here/..")}},
        {"climb after a link made later", Entries{TestArchive::symlink("Vellumtide/out", "later/.."),
                                                  TestArchive::symlink("Vellumtide/later", ".")}},
        {"hard link to a link", Entries{TestArchive::folder("Vellumtide/lib/"),
                                        TestArchive::symlink("Vellumtide/lib/up", "../bin/vellumtide"),
                                        Entry{"Vellumtide/up", Entry::Type::Hardlink, "Vellumtide/lib/up"}}},
    };
    for (const Case& c : cases) {
        auto entries = TestArchive::bundle("2.0.0");
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        EXPECT_EQ(failureOf(entries), ReleaseArchive::Error::Kind::Unsafe) << c.what;
        fs::remove_all(destination);
        fs::create_directories(destination);
    }
}

TEST_F(ReleaseArchiveTest, KeepsHardLinksToFilesAndClimbsThatLeadALink)
{
    auto entries = TestArchive::bundle("2.0.0");
    entries.push_back(TestArchive::folder("Vellumtide/lib/"));
    // The climb stands before any name, so no link can change where it leads, and the text and the
    // disk agree.
    entries.push_back(TestArchive::symlink("Vellumtide/lib/deep", "../bin/./vellumtide"));
    // A hard link names its target from the top of the archive, not from its own folder as a
    // symlink does.
    entries.push_back(Entry{"Vellumtide/lib/same", Entry::Type::Hardlink, "Vellumtide/bin/vellumtide"});
    TestArchive::write(archive, entries);
    ReleaseArchive::unpack(archive, destination);

    const fs::path bundle = destination / "Vellumtide";
    EXPECT_EQ(TempDir::read(bundle / "lib" / "deep"), TestArchive::launcher("2.0.0"));
    EXPECT_EQ(TempDir::read(bundle / "lib" / "same"), TestArchive::launcher("2.0.0"));
    // Two names share one file; had the link been unpacked as a copy, the count would be 1.
    EXPECT_EQ(fs::hard_link_count(bundle / "bin" / "vellumtide"), 2u);
}

TEST_F(ReleaseArchiveTest, RefusesWritingThroughALinkItMade)
{
    // A link that stays inside, then a file "through" it: the write must not follow the link.
    auto entries = TestArchive::bundle("2.0.0");
    // Each of these two entries stays inside the bundle by its name and target; the refusal has to
    // come from the pair. Followed, the link would put the file at Vellumtide/bin/planted, the
    // path checked at the end.
    entries.push_back(TestArchive::symlink("Vellumtide/sub", "bin"));
    entries.push_back(TestArchive::file("Vellumtide/sub/planted", "x"));
    TestArchive::write(archive, entries);
    EXPECT_THROW(ReleaseArchive::unpack(archive, destination), ReleaseArchive::Error);
    EXPECT_FALSE(fs::exists(destination / "Vellumtide" / "bin" / "planted"));
}

TEST_F(ReleaseArchiveTest, DamagedArchivesAreUnreadable)
{
    TestArchive::write(archive, TestArchive::bundle("2.0.0"));
    std::string bytes = TempDir::read(archive);
    // The first file begins as a real archive and breaks off halfway, the second is not compressed
    // at all, and missing.tar.gz is never written, so a file that cannot be opened must be
    // reported in the same way.
    dir.write("cut.tar.gz", bytes.substr(0, bytes.size() / 2));
    dir.write("text.tar.gz", "this is not an archive");
    for (const char* name : {"cut.tar.gz", "text.tar.gz", "missing.tar.gz"}) {
        try {
            ReleaseArchive::unpack(dir / name, destination);
            ADD_FAILURE() << name << " was accepted";
        } catch (const ReleaseArchive::Error& error) {
            EXPECT_EQ(error.kind(), ReleaseArchive::Error::Kind::Unreadable) << name;
        }
    }
}

}  // namespace
}  // namespace vt
