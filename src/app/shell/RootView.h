#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace vt {

class AppModel;
class AppCommands;
class MainView;
class SidebarCompactSetting;
class SignInSession;
class SignInView;

// The main window's content: the sign-in screen while signed out, the main
// view while signed in, following model.signedIn. Each switch builds the
// screen anew, so a sign-in screen after signing out starts idle.
class RootView final : public QWidget {
    Q_OBJECT
public:
    RootView(AppModel& model, AppCommands* commands, SignInSession& session, SidebarCompactSetting& compact,
             QWidget* parent = nullptr);

    MainView* mainView() const;
    SignInView* signInView() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void present();
    // Takes a screen that was replaced out of view and deletes it later.
    void retire(QWidget* old);

    AppModel& model_;
    AppCommands* commands_;
    SignInSession& session_;
    SidebarCompactSetting& compact_;
    QVBoxLayout* slot_;
    QPointer<QWidget> content_;
    bool showingMain_ = false;
};

}  // namespace vt
