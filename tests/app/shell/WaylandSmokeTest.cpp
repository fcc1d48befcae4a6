// The real executable on Wayland: under a headless weston compositor the
// window maps through Qt's Wayland platform (no XWayland), and the
// application quits cleanly.
#include "platform/SingleInstance.h"

#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vt {
namespace {

// Safety limits for a hung start, not speed checks.
constexpr int startLimitMs = 120'000;
constexpr int compositorLimitMs = 30'000;
constexpr auto display = "vt-wayland-0";

class WaylandSmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("weston").isEmpty()) GTEST_SKIP() << "weston is not installed";
        for (const char* folder : {"home", "runtime", "config", "data"})
            std::filesystem::create_directories(dir.path() / folder);
        ::chmod((dir.path() / "runtime").c_str(), 0700);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"})
            environment.remove(name);
        environment.insert("HOME", path("home"));
        environment.insert("XDG_RUNTIME_DIR", path("runtime"));
        environment.insert("XDG_CONFIG_HOME", path("config"));
        environment.insert("XDG_DATA_HOME", path("data"));
        compositor.setProcessEnvironment(environment);
        compositor.setProcessChannelMode(QProcess::MergedChannels);

        environment.insert("WAYLAND_DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "wayland");
        environment.insert("VT_DEMO", "1");
        application.setProcessEnvironment(environment);
        application.setProcessChannelMode(QProcess::MergedChannels);
        socket = QString::fromStdString((dir.path() / "runtime" / "vellumtide" / "instance").string());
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

    QString path(const char* folder) const { return QString::fromStdString((dir.path() / folder).string()); }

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

    bool waitForMappedWindow() {
        QDeadlineTimer limit(startLimitMs);
        while (!limit.hasExpired() && application.state() == QProcess::Running) {
            if (SingleInstance::send(socket, "ping", 1000) == QString("pong mapped")) return true;
            QThread::msleep(100);
        }
        return false;
    }

    test::TempDir dir;
    QProcess compositor;
    QProcess application;
    QString socket;
};

TEST_F(WaylandSmokeTest, WindowMapsUnderAHeadlessCompositorAndQuitsCleanly) {
    ASSERT_TRUE(startCompositor()) << compositor.readAll().toStdString();
    application.start(VT_APP_EXECUTABLE, {});
    ASSERT_TRUE(application.waitForStarted());
    ASSERT_TRUE(waitForMappedWindow()) << application.readAll().toStdString();

    ASSERT_TRUE(SingleInstance::send(socket, "quit", 1000).has_value());
    ASSERT_TRUE(application.waitForFinished(startLimitMs));
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0) << application.readAll().toStdString();
}

}  // namespace
}  // namespace vt
