#pragma once

#include "shell/MenuBarPanel.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

class QAction;
class QMenu;

namespace vt {

class AppModel;
class AppCommands;

// The tray icon: shown while the model's "show the icon" setting is on, the
// panel as a popup on a click and, always, a context menu (some tray hosts
// only show menus). A tray icon carries no text, so the balance, while it is
// asked for, is the menu's first (disabled) line and part of the tooltip.
class TrayController final : public QObject {
    Q_OBJECT
public:
    TrayController(AppModel& model, AppCommands& commands, QObject* parent = nullptr);
    ~TrayController() override;

    QSystemTrayIcon& icon() const { return *icon_; }
    QMenu* menu() const { return menu_.get(); }
    // The balance line at the top of the menu (hidden while not asked for).
    QAction* balanceAction() const { return balance_; }
    QAction* openAction() const { return open_; }
    QAction* refreshAction() const { return refresh_; }
    QAction* settingsAction() const { return settings_; }
    QAction* quitAction() const { return quit_; }
    // The panel while it shows, else nullptr.
    MenuBarPanel* panel() const { return panel_; }

    // Opens the panel by the icon (or by the pointer when the tray host does
    // not tell where the icon is); closes it when it shows.
    void togglePanel();

private:
    void buildMenu();
    void presentVisibility();
    void presentBalance();
    void activated(QSystemTrayIcon::ActivationReason reason);

    AppModel& model_;
    AppCommands& commands_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_;
    QAction* balance_ = nullptr;
    QAction* balanceSeparator_ = nullptr;
    QAction* open_ = nullptr;
    QAction* refresh_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
    QPointer<MenuBarPanel> panel_;
};

}  // namespace vt
