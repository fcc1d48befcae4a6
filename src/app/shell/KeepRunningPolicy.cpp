#include "shell/KeepRunningPolicy.h"

#include "model/AppModel.h"
#include "shell/AppCommands.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace vt {

KeepRunningPolicy::KeepRunningPolicy(AppModel& model, AppCommands& commands, TrayAvailable trayAvailable,
                                     QObject* parent)
    : QObject(parent), model_(model), commands_(commands), trayAvailable_(std::move(trayAvailable)) {
    if (!trayAvailable_) trayAvailable_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // Qt would quit as the main window closes even with the tray icon shown,
    // and would not count the settings window; this object decides instead.
    QApplication::setQuitOnLastWindowClosed(false);
}

bool KeepRunningPolicy::keepsRunning(bool keepRunningSetting, bool showIconSetting, bool trayAvailable) {
    return keepRunningSetting && showIconSetting && trayAvailable;
}

bool KeepRunningPolicy::keepsRunning() const {
    return keepsRunning(model_.keepRunningInMenuBar(), model_.showMenuBarIcon(), trayAvailable());
}

bool KeepRunningPolicy::trayAvailable() const {
    return trayAvailable_();
}

void KeepRunningPolicy::watch(QWidget* window) {
    if (!window) return;
    windows_.erase(std::remove(windows_.begin(), windows_.end(), nullptr), windows_.end());
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) return;
    windows_.emplace_back(window);
    window->installEventFilter(this);
}

bool KeepRunningPolicy::eventFilter(QObject* watched, QEvent* event) {
    // The close may still be refused; look once it has run its course.
    if (event->type() == QEvent::Close && !checkPending_) {
        checkPending_ = true;
        QTimer::singleShot(0, this, &KeepRunningPolicy::afterClose);
    }
    return QObject::eventFilter(watched, event);
}

void KeepRunningPolicy::afterClose() {
    checkPending_ = false;
    if (keepsRunning()) return;
    const bool anyShowing =
        std::any_of(windows_.begin(), windows_.end(), [](const QPointer<QWidget>& w) { return w && w->isVisible(); });
    if (!anyShowing) commands_.quit();
}

}  // namespace vt
