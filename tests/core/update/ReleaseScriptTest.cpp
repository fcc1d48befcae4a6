#include "ProcessHelpers.h"
#include "TestArchive.h"
#include "TestSigner.h"
#include "support/TempDir.h"
#include "update/ReleaseSignature.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::TestArchive;

// The maker's side: scripts/release, run as the maker would run it.
class ReleaseScriptTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path out = dir / "out";

    fs::path program(const std::string& text, const std::string& name = "vellumtide")
    {
        fs::path file = dir.write("build/" + name, text);
        // The script runs the program to learn its version, so the file must be executable.
        fs::permissions(file, fs::perms(0755));
        return file;
    }

    // The program is a stand-in script, packed alone; the libraries, plugins
    // and fonts of a real build are tests/packaging's business.
    int release(const fs::path& executable, const std::vector<std::string>& more)
    {
        std::vector<std::string> command = {"python3", VT_SOURCE_DIR "/scripts/release", "--bare", "--build-dir",
                                            (dir / "build").string(), "--executable", executable.string(), "--out",
                                            out.string()};
        command.insert(command.end(), more.begin(), more.end());
        return test::runCommand(command);
    }

    // Gives an empty list when the out folder was never made, where directory_iterator would
    // throw. Just the last extension counts, so a name ending in .tar.gz is found by .gz.
    std::vector<fs::path> archives() const
    {
        std::vector<fs::path> found;
        if (fs::exists(out))
            for (const auto& entry : fs::directory_iterator(out))
                if (entry.path().extension() == ".gz")
                    found.push_back(entry.path());
        return found;
    }

    // Takes the prefix off the platform name, so linux-x86_64 gives x86_64, the form that --arch
    // expects.
    static std::string machine() { return ReleaseSignature::platform().substr(std::string("linux-").size()); }
};

TEST_F(ReleaseScriptTest, TheVersionIsTheOneTheProgramReports)
{
    struct Case {
        const char* what;
        std::string programText;
        std::vector<std::string> arguments;
        std::string archiveVersion;  // empty: refused, nothing written
    };
    const std::string arch = machine();
    // The program's answer decides: --version can confirm it, but neither override it nor stand in
    // for a missing one. A non-zero exit or extra words after the number also count as no answer.
    // The programs are shell scripts, which name no machine, so --arch is passed each time.
    const Case cases[] = {
        {"taken from the program", TestArchive::launcher("3.1.4"), {"--arch", arch}, "3.1.4"},
        {"confirmed", TestArchive::launcher("3.1.4"), {"--arch", arch, "--version", "3.1.4"}, "3.1.4"},
        {"a mismatch", TestArchive::launcher("3.1.4"), {"--arch", arch, "--version", "3.1.5"}, ""},
        {"no answer", "#!/bin/sh\nexit 0\n", {"--arch", arch, "--version", "3.1.4"}, ""},
        {"a failing program", "#!/bin/sh\necho 'Vellumtide 3.1.4'; exit 2\n", {"--arch", arch}, ""},
        {"another line", "#!/bin/sh\necho 'Vellumtide 3.1.4 (debug)'\n", {"--arch", arch}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        int status = release(program(c.programText), c.arguments);
        if (c.archiveVersion.empty()) {
            EXPECT_NE(status, 0);
            EXPECT_TRUE(archives().empty());
            continue;
        }
        EXPECT_EQ(status, 0);
        // Asserted rather than expected, because the next line reads element 0.
        ASSERT_EQ(archives().size(), 1u);
        EXPECT_EQ(archives()[0].filename(), "Vellumtide-" + c.archiveVersion + "-linux-" + arch + ".tar.gz");
    }
}

TEST_F(ReleaseScriptTest, TheMachineComesFromTheProgram)
{
    // ELF headers: class (1: 32-bit, 2: 64-bit), byte order, machine number.
    auto elf = [](char elfClass, char order, uint16_t machine) {
        // The magic, class, byte order and ten zeros fill the 16 identification bytes. The literal
        // is split after \x7f because the E and F that follow would otherwise be read as part of
        // the hex escape.
        std::string header = std::string("\x7f" "ELF", 4) + elfClass + order + std::string(10, '\0');
        header += std::string("\x02\x00", 2);
        // The machine number sits at offset 18 in the file's own byte order: 183 becomes b7 00
        // when order is 1, and 22 becomes 00 16 when it is 2.
        header += order == 1 ? std::string{static_cast<char>(machine & 0xff), static_cast<char>(machine >> 8)}
                             : std::string{static_cast<char>(machine >> 8), static_cast<char>(machine & 0xff)};
        // The 20 bytes so far and 44 zeros make 64, the size of a 64-bit ELF header.
        return header + std::string(44, '\0');
    };
    struct Case {
        const char* what;
        std::string content;
        const char* machine;  // as the script names it; "None" when it cannot tell
    };
    const Case cases[] = {
        {"x86-64", elf(2, 1, 62), "x86_64"},
        {"aarch64", elf(2, 1, 183), "aarch64"},
        {"i386", elf(1, 1, 3), "i686"},
        {"s390x, big-endian", elf(2, 2, 22), "s390x"},
        {"a shell script", TestArchive::launcher("1.0.0"), "None"},
    };
    for (const Case& c : cases) {
        fs::path file = program(c.content, "probe");
        // Loads the script as a module and calls its elf_machine directly, with the result carried
        // by the exit status. str() turns Python's None into a text that can be compared like a
        // name, and -B keeps a bytecode cache out of the source tree.
        EXPECT_EQ(test::runCommand({"python3", "-B", "-c",
                                    "import sys; from importlib.machinery import SourceFileLoader as L; "
                                    "m = L('release', sys.argv[1]).load_module(); "
                                    "sys.exit(0 if str(m.elf_machine(sys.argv[2])) == sys.argv[3] else 1)",
                                    VT_SOURCE_DIR "/scripts/release", file.string(), c.machine}),
                  0)
            << c.what;
    }

    // A program for another machine is refused whatever --arch claims, and a
    // program that is not ELF needs --arch.
    fs::path foreign = program(elf(2, 1, machine() == "aarch64" ? 62 : 183));
    // The number is picked so that the program never fits the machine running the test: x86-64 on
    // aarch64, and aarch64 everywhere else.
    EXPECT_NE(release(foreign, {"--arch", machine()}), 0);
    fs::path script = program(TestArchive::launcher("1.0.0"));
    EXPECT_NE(release(script, {}), 0);
    EXPECT_NE(release(script, {"--arch", "x86 64"}), 0);
    EXPECT_TRUE(archives().empty());
}

TEST_F(ReleaseScriptTest, ModesAreFixedWhateverTheUmask)
{
    // The child inherits the umask, and with 0 nothing is masked from the modes of files it
    // creates. The old value is put back before the first assertion, since a failing ASSERT leaves
    // the test at once.
    const mode_t previous = ::umask(0);
    int status = release(program(TestArchive::launcher("1.2.0")), {"--arch", machine()});
    ::umask(previous);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(archives().size(), 1u);
    std::vector<std::pair<std::string, int>> expected = {
        {"Vellumtide/", 0755},
        {"Vellumtide/app-info.json", 0644},
        {"Vellumtide/bin/", 0755},
        {"Vellumtide/bin/vellumtide", 0755},
    };
    auto modes = TestArchive::modes(archives()[0]);
    // The order inside the archive is not under test, so it is sorted to match the list above. The
    // comparison also fails on any entry beyond these four.
    std::sort(modes.begin(), modes.end());
    EXPECT_EQ(modes, expected);
}

}  // namespace
}  // namespace vt
