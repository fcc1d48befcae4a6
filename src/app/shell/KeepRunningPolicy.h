#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace vt {

class AppModel;
class AppCommands;

// Whether the process outlives its windows. It keeps running after the last
// window closes only while the tray icon is really shown: both settings on
// and a tray to show it in. Without a tray the setting counts as off, so the
// process never lingers where nobody can reach it.
class KeepRunningPolicy final : public QObject {
    Q_OBJECT
public:
    using TrayAvailable = std::function<bool()>;

    // trayAvailable: whether the desktop has a tray (the system's answer
    // unless a test gives its own). Takes over Qt's quit-on-last-window rule.
    KeepRunningPolicy(AppModel& model, AppCommands& commands, TrayAvailable trayAvailable = {},
                      QObject* parent = nullptr);

    static bool keepsRunning(bool keepRunningSetting, bool showIconSetting, bool trayAvailable);
    bool keepsRunning() const;
    bool trayAvailable() const;

    // Watches a window of the application: after it closes, the application
    // quits unless it keeps running or another watched window still shows.
    void watch(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void afterClose();

    AppModel& model_;
    AppCommands& commands_;
    TrayAvailable trayAvailable_;
    std::vector<QPointer<QWidget>> windows_;
    bool checkPending_ = false;
};

}  // namespace vt
