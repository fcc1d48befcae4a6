#pragma once

#include "platform/SingleInstance.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <filesystem>

#include <sys/stat.h>

namespace vt::test {

// The real executable started as a fresh user would start it: its own home
// and XDG folders under a temporary folder, no display, bus or platform of
// the caller's, demo mode; its single-instance socket tells when the window
// is on screen.
class SmokeRun {
public:
    explicit SmokeRun(const TempDir& dir) : dir_(dir) {
        for (const char* folder : {"home", "runtime", "config", "data"})
            std::filesystem::create_directories(dir.path() / folder);
        ::chmod((dir.path() / "runtime").c_str(), 0700);
    }

    QString path(const char* folder) const { return QString::fromStdString((dir_.path() / folder).string()); }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(name);
        environment.insert("VT_DEMO", "1");
        environment.insert("HOME", path("home"));
        environment.insert("XDG_RUNTIME_DIR", path("runtime"));
        environment.insert("XDG_CONFIG_HOME", path("config"));
        environment.insert("XDG_DATA_HOME", path("data"));
        return environment;
    }

    QString socket() const { return QString::fromStdString((dir_.path() / "runtime/vellumtide/instance").string()); }

    // Asks the running application until it reports its window on screen.
    bool waitForMappedWindow(const QProcess& process, int limitMs) const {
        QDeadlineTimer limit(limitMs);
        while (!limit.hasExpired() && process.state() == QProcess::Running) {
            if (SingleInstance::send(socket(), "ping", 1000) == QString("pong mapped")) return true;
            QThread::msleep(100);
        }
        return false;
    }

private:
    const TempDir& dir_;
};

}  // namespace vt::test
