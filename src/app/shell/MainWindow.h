#pragma once

#include "model/SidebarItem.h"

#include <QMainWindow>
#include <QPointer>

#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

namespace vt {

class AppModel;
class AppCommands;
class RootView;
class SidebarCompactSetting;
class SignInSession;
class UpdateRequiredAlert;

// The window "main": the root view with the application's menus and
// shortcuts, the sidebar toggle in the toolbar and the update-required alert.
// Tab goes through the window in reading order: the toolbar's sidebar
// button, the sidebar, then the page top to bottom; assistive technology
// reads the window in the same order.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize minimumContentSize{1040, 600};
    static constexpr QSize defaultSize{1100, 720};

    MainWindow(AppModel& model, AppCommands& commands, SignInSession& session, SidebarCompactSetting& compact,
               QWidget* parent = nullptr);

    RootView* rootView() const { return root_; }
    UpdateRequiredAlert* updateRequiredAlert() const { return alert_; }
    QAction* refreshAction() const { return refresh_; }
    QAction* settingsAction() const { return settings_; }
    QAction* quitAction() const { return quit_; }
    QAction* signOutAction() const { return signOut_; }
    QAction* checkForUpdatesAction() const { return checkUpdates_; }
    QAction* sidebarAction() const { return sidebarToggle_; }
    // The toolbar's button for sidebarAction().
    QToolButton* sidebarButton() const { return sidebarButton_; }
    const std::vector<QAction*>& goActions() const { return goActions_; }
    QMenu* goMenu() const { return goMenu_; }

    // The sign-out confirmation (asynchronous); "Sign Out" signs out.
    void confirmSignOut();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void buildMenus();
    void buildToolbar();
    void presentSignedIn();
    void presentSidebarToggle();

    AppModel& model_;
    AppCommands& commands_;
    SidebarCompactSetting& compact_;
    RootView* root_;
    UpdateRequiredAlert* alert_;
    QAction* refresh_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* signOut_ = nullptr;
    QAction* checkUpdates_ = nullptr;
    QAction* sidebarToggle_ = nullptr;
    QToolButton* sidebarButton_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QMenu* goMenu_ = nullptr;
    std::vector<QAction*> goActions_;
};

}  // namespace vt
