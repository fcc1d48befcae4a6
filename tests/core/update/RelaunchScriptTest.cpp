#include "update/RelaunchScript.h"

#include "ProcessHelpers.h"
#include "TestArchive.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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

    pid_t start() { return RelaunchScript::start(work / "install.sh", RelaunchScript::arguments(app.pid(), bundle, staged, work)); }
};

TEST_F(RelaunchScriptTest, TextNamesNoPath)
{
    const std::string& text = RelaunchScript::text();
    EXPECT_EQ(text.rfind("#!/bin/bash\n", 0), 0u);
    EXPECT_EQ(text.find("/tmp"), std::string::npos);
    EXPECT_EQ(RelaunchScript::arguments(42, "/a b", "/c\"d", "/e$f"),
              (std::vector<std::string>{"42", "/a b", "/c\"d", "/e$f"}));
    EXPECT_EQ(TempDir::read(work / "install.sh"), text);
    EXPECT_FALSE(fs::exists(work / "install.sh.tmp"));
}

TEST_F(RelaunchScriptTest, WaitsForTheAppThenSwapsStartsAndCleansUp)
{
    pid_t script = start();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(fs::exists(staged)) << "the swap must wait for the application to end";
    EXPECT_FALSE(fs::exists(parent / "started-2.0.0"));

    app.end();
    EXPECT_EQ(test::waitForExit(script), 0);
    EXPECT_TRUE(eventually([&] { return fs::exists(parent / "started-2.0.0"); }));
    EXPECT_NE(TempDir::read(bundle / "app-info.json").find("2.0.0"), std::string::npos);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_FALSE(fs::exists(parent / "started-1.0.0"));
}

TEST_F(RelaunchScriptTest, FailedMoveRestoresAndStartsTheOldVersion)
{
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
