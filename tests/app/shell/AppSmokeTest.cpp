// The real executable under a virtual X server in demo mode: its window maps,
// and it ends cleanly (exit status 0) through the single-instance socket and
// through SIGTERM.
#include "platform/SingleInstance.h"

#include "SmokeRun.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace vt {
namespace {

// A safety limit for a hung start, not a speed check.
constexpr int startLimitMs = 120'000;
// A loaded machine may keep the running application from answering for a while.
constexpr int answerLimitMs = 30'000;

// The process id of parent's child with this program name, from /proc.
qint64 childNamed(qint64 parent, const QString& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        QFile stat(QString::fromStdString((entry.path() / "stat").string()));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(stat.readAll());
        // "<pid> (<comm>) <state> <ppid> ..."; comm may hold spaces, so split after the last ')'.
        const qsizetype close = text.lastIndexOf(')');
        const qsizetype open = text.indexOf('(');
        if (open < 0 || close < open) continue;
        const QStringList rest = text.mid(close + 2).split(' ');
        if (rest.size() < 2 || rest[1].toLongLong() != parent) continue;
        if (name.startsWith(text.mid(open + 1, close - open - 1))) return text.left(open - 1).toLongLong();
    }
    return 0;
}

class AppSmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("xvfb-run").isEmpty()) GTEST_SKIP() << "xvfb-run is not installed";
        process.setProcessEnvironment(run.environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        socket = run.socket();
    }

    void start() {
        process.start("xvfb-run", {"-a", VT_APP_EXECUTABLE});
        ASSERT_TRUE(process.waitForStarted());
    }

    bool waitForMappedWindow() { return run.waitForMappedWindow(process, startLimitMs); }

    int waitForExit() {
        if (!process.waitForFinished(startLimitMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    test::TempDir dir;
    test::SmokeRun run{dir};
    QProcess process;
    QString socket;
};

TEST_F(AppSmokeTest, WindowMapsAndQuitThroughTheSocketExitsCleanly) {
    start();
    ASSERT_TRUE(waitForMappedWindow()) << process.readAll().toStdString();
    // A second launch only raises the running window.
    QProcess second;
    second.setProcessEnvironment(process.processEnvironment());
    second.start(VT_APP_EXECUTABLE, {});
    ASSERT_TRUE(second.waitForFinished(startLimitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(SingleInstance::send(socket, "ping", answerLimitMs), QString("pong mapped"));

    ASSERT_TRUE(SingleInstance::send(socket, "quit", answerLimitMs).has_value());
    EXPECT_EQ(waitForExit(), 0) << process.readAll().toStdString();
}

TEST_F(AppSmokeTest, TerminateSignalExitsCleanly) {
    start();
    ASSERT_TRUE(waitForMappedWindow()) << process.readAll().toStdString();
    // xvfb-run passes the signal's outcome through as its own exit status;
    // signal the application itself.
    const qint64 pid = childNamed(process.processId(), QFileInfo(VT_APP_EXECUTABLE).fileName());
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_EQ(waitForExit(), 0) << process.readAll().toStdString();
}

TEST(AppVersionTest, VersionNeedsNoDisplay) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(environment);
    process.start(VT_APP_EXECUTABLE, {"--version"});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput()).startsWith("Vellumtide "));
}

}  // namespace
}  // namespace vt
