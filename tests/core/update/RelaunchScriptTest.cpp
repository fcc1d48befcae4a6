#include "update/RelaunchScript.h"

#include "ProcessHelpers.h"
#include "TestArchive.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::eventually;
using test::StandInProcess;
using test::TempDir;
using test::TestArchive;

// A folder name the shell would mangle if a path were ever part of the script's text.
const char* const kAwkwardName = "Apps with \"quotes\" $HOME `id` \\ and 'more'";

class RelaunchScriptTest : public ::testing::Test {
protected:
    // The paths below are built from dir and from each other, so the order of these declarations
    // matters.
    TempDir dir;
    fs::path parent = dir / kAwkwardName;
    fs::path bundle;
    fs::path work = parent / "vellumtide-update-test";
    fs::path staged = work / "Vellumtide";
    StandInProcess app;

    void SetUp() override
    {
        bundle = TestArchive::makeBundle(parent, "1.0.0");
        TestArchive::makeBundle(work, "2.0.0");
        RelaunchScript::write(work / "install.sh");
    }

    // The report's folder need not exist yet.
    RelaunchScript::Check check{"2.0.0", std::chrono::milliseconds(10000), dir / "data" / "Vellumtide" / "update-failed"};

    pid_t start()
    {
        return RelaunchScript::start(work / "install.sh", RelaunchScript::arguments(app.pid(), bundle, staged, work, check));
    }

    // Truncating the existing file keeps its mode, so the new text is as executable as the program
    // it replaces.
    void replaceNewProgram(const std::string& text)
    {
        std::ofstream(staged / "bin" / "vellumtide", std::ios::trunc) << text;
    }
};

TEST_F(RelaunchScriptTest, TextNamesNoPath)
{
    const std::string& text = RelaunchScript::text();
    EXPECT_EQ(text.rfind("#!/bin/bash\n", 0), 0u);
    EXPECT_EQ(text.find("/tmp"), std::string::npos);
    // The limit is passed as seconds with three decimals: 10050 ms becomes 10.050, and 7 ms
    // becomes 0.007 with its zeros kept.
    EXPECT_EQ(RelaunchScript::arguments(42, "/a b", "/c\"d", "/e$f", {"2.0.0-`x`", std::chrono::milliseconds(10050), "/g h"}),
              (std::vector<std::string>{"42", "/a b", "/c\"d", "/e$f", "2.0.0-`x`", "10.050", "/g h"}));
    EXPECT_EQ(RelaunchScript::arguments(1, "/a", "/b", "/c", {"1", std::chrono::milliseconds(7), ""})[5], "0.007");
    EXPECT_EQ(TempDir::read(work / "install.sh"), text);
    EXPECT_FALSE(fs::exists(work / "install.sh.tmp"));
}

TEST_F(RelaunchScriptTest, WaitsForTheAppThenSwapsStartsAndCleansUp)
{
    pid_t script = start();
    // Gives a script that fails to wait the time to show it; without the pause the two checks
    // below could pass merely by being early.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(fs::exists(staged)) << "the swap must wait for the application to end";
    EXPECT_FALSE(fs::exists(parent / "started-2.0.0"));

    app.end();
    EXPECT_EQ(test::waitForExit(script), 0);
    EXPECT_TRUE(eventually([&] { return fs::exists(parent / "started-2.0.0"); }));
    EXPECT_NE(TempDir::read(bundle / "app-info.json").find("2.0.0"), std::string::npos);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_FALSE(fs::exists(parent / "started-1.0.0"));
    EXPECT_FALSE(fs::exists(check.report));
}

TEST_F(RelaunchScriptTest, ANewProgramThatDoesNotAnswerIsSwappedBackAndReported)
{
    // The last program below sleeps for 30 seconds, so a short limit keeps that round quick.
    check.limit = std::chrono::milliseconds(700);
    const char* programs[] = {
        "#!/bin/sh\nexit 1\n",
        "#!/bin/sh\necho 'Vellumtide 1.9.9'\n",
        "#!/bin/sh\nexec sleep 30\n",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        // A finished round leaves no work folder, but does leave started-1.0.0 and the report. All
        // are reset so that no check passes on files of the round before.
        fs::remove_all(work);
        fs::remove(parent / "started-1.0.0");
        fs::remove(check.report);
        TestArchive::makeBundle(work, "2.0.0");
        RelaunchScript::write(work / "install.sh");
        replaceNewProgram(program);
        // Each round needs a live process of its own to wait for, since end() uses it up.
        StandInProcess running;
        pid_t script = RelaunchScript::start(work / "install.sh",
                                             RelaunchScript::arguments(running.pid(), bundle, staged, work, check));
        running.end();
        EXPECT_EQ(test::waitForExit(script), 0);
        EXPECT_TRUE(eventually([&] { return fs::exists(parent / "started-1.0.0"); }));
        EXPECT_NE(TempDir::read(bundle / "app-info.json").find("1.0.0"), std::string::npos);
        EXPECT_FALSE(fs::exists(work));
        EXPECT_EQ(TempDir::read(check.report), "2.0.0\n");
    }
}

TEST_F(RelaunchScriptTest, FailedMoveRestoresAndStartsTheOldVersion)
{
    // With nothing staged the move of the new version must fail, after the script has been started
    // as usual.
    fs::remove_all(staged);
    pid_t script = start();
    app.end();
    EXPECT_EQ(test::waitForExit(script), 0);
    EXPECT_TRUE(eventually([&] { return fs::exists(parent / "started-1.0.0"); }));
    EXPECT_NE(TempDir::read(bundle / "app-info.json").find("1.0.0"), std::string::npos);
    EXPECT_FALSE(fs::exists(work));
}

}  // namespace
}  // namespace vt
