#pragma once

#include "shell/AppCommands.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace vt {

class AppModel;
class KeepRunningPolicy;
class MainWindow;
class SettingsWindow;
class SidebarCompactSetting;
class SignInSession;
class SingleInstance;
class TrayController;

// The application: the one model's windows and the commands every window
// shares. It owns the sign-in session (callbacks arrive here from the
// single-instance socket) and the shell's own setting, and it sees to it that
// quitting waits for the writes in flight.
class VellumtideApp final : public QObject, public AppCommands {
    Q_OBJECT
public:
    // instance: the claimed single-instance server, or nullptr; shellSettingsFile:
    // where the shell keeps its setting.
    VellumtideApp(AppModel& model, SingleInstance* instance, const QString& shellSettingsFile,
                  QObject* parent = nullptr);
    ~VellumtideApp() override;

    void openMainWindow() override;
    void openSettings() override;
    void quit() override;

    // Waits for the settings and ledger writes in flight (after the event
    // loop has ended, so no window waits).
    void shutdown();

    MainWindow* mainWindow() const { return mainWindow_; }
    SignInSession& signInSession() const { return *session_; }
    SidebarCompactSetting& sidebarCompact() const { return *compact_; }
    TrayController& tray() const { return *tray_; }
    KeepRunningPolicy& keepRunning() const { return *keepRunning_; }
    // The window is on screen (the answer to a ping).
    bool mainWindowMapped() const;

private:
    void receiveAddress(const QString& address);

    AppModel& model_;
    std::unique_ptr<SignInSession> session_;
    std::unique_ptr<SidebarCompactSetting> compact_;
    QPointer<MainWindow> mainWindow_;
    QPointer<SettingsWindow> settingsWindow_;
    std::unique_ptr<KeepRunningPolicy> keepRunning_;
    std::unique_ptr<TrayController> tray_;
};

}  // namespace vt
