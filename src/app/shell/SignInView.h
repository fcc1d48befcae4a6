#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

namespace vt {

class Announcer;
class AppModel;
class BrandButton;
class BrandLabel;
class SignInSession;

// What the main window shows while signed out: three lines about the
// application, the sign-in button and the last failure. Signing in opens the
// service's authorize page in the browser and completes when the browser
// hands the callback back (through SignInSession); demo mode signs in at once.
class SignInView final : public QWidget {
    Q_OBJECT
public:
    SignInView(AppModel& model, SignInSession& session, QWidget* parent = nullptr);

    bool working() const { return working_; }
    BrandButton* signInButton() const { return button_; }
    BrandButton* cancelButton() const { return cancel_; }
    Announcer* voice() const { return voice_; }
    QString errorText() const;
    bool errorShown() const;

private:
    void start();
    // Steps of one attempt. A static coroutine: the view may be gone when it
    // resumes, so it holds the view only through a QPointer.
    static QCoro::Task<> signIn(QPointer<SignInView> view, AppModel& model, SignInSession& session);
    void setWorking(bool working);
    // The attempt ended; a failure is said aloud.
    void end(bool failed);
    void presentError();

    AppModel& model_;
    SignInSession& session_;
    bool working_ = false;
    BrandButton* button_;
    BrandButton* cancel_;
    BrandLabel* waiting_;
    BrandLabel* error_;
    Announcer* voice_;
};

}  // namespace vt
