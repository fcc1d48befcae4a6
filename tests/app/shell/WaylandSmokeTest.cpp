// The real executable on Wayland: under a headless weston compositor the
// window maps through Qt's Wayland platform (no XWayland), and the
// application quits cleanly.
#include "platform/SingleInstance.h"

#include "SmokeRun.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace vt {
namespace {

// Safety limits for a hung start, not speed checks.
constexpr int startLimitMs = 120'000;
// A loaded machine may keep the running application from answering for a while.
constexpr int answerLimitMs = 30'000;
constexpr int compositorLimitMs = 30'000;
constexpr auto display = "vt-wayland-0";

class WaylandSmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("weston").isEmpty()) GTEST_SKIP() << "weston is not installed";
        QProcessEnvironment environment = run.environment();
        compositor.setProcessEnvironment(environment);
        compositor.setProcessChannelMode(QProcess::MergedChannels);
        environment.insert("WAYLAND_DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "wayland");
        // In sanitizer builds: Qt's Wayland plugin and libwayland-client leave
        // a few allocations at exit, some in a plugin already unloaded, which
        // no suppression can name. The X11 smoke test runs the same program
        // with leak checks on.
        const QString sanitizer = environment.value("ASAN_OPTIONS");
        environment.insert("ASAN_OPTIONS", (sanitizer.isEmpty() ? "" : sanitizer + ":") + "detect_leaks=0");
        application.setProcessEnvironment(environment);
        application.setProcessChannelMode(QProcess::MergedChannels);
    }

    void TearDown() override {
        for (QProcess* process : {&application, &compositor}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(10'000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    bool startCompositor() {
        compositor.start("weston", {"--backend=headless-backend.so", QStringLiteral("--socket=") + display,
                                    "--idle-time=0", "--no-config"});
        if (!compositor.waitForStarted()) return false;
        const QString wayland = QString::fromStdString((dir.path() / "runtime" / display).string());
        QDeadlineTimer limit(compositorLimitMs);
        while (!limit.hasExpired() && compositor.state() == QProcess::Running) {
            if (QFileInfo::exists(wayland)) return true;
            QThread::msleep(50);
        }
        return false;
    }

    test::TempDir dir;
    test::SmokeRun run{dir};
    QProcess compositor;
    QProcess application;
};

TEST_F(WaylandSmokeTest, WindowMapsUnderAHeadlessCompositorAndQuitsCleanly) {
    ASSERT_TRUE(startCompositor()) << compositor.readAll().toStdString();
    application.start(VT_APP_EXECUTABLE, {});
    ASSERT_TRUE(application.waitForStarted());
    ASSERT_TRUE(run.waitForMappedWindow(application, startLimitMs)) << application.readAll().toStdString();

    ASSERT_TRUE(SingleInstance::send(run.socket(), "quit", answerLimitMs).has_value());
    ASSERT_TRUE(application.waitForFinished(startLimitMs));
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0) << application.readAll().toStdString();
}

}  // namespace
}  // namespace vt
