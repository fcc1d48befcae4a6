// Signing in from the keyboard when the attempt fails or is given up: the
// failure is said as well as shown, and the keyboard focus stays on (or comes
// back to) the sign-in button, where the user can try again, rather than
// resting on nothing.
#include "ShellTestSupport.h"

#include "app/support/NothingToOpenWith.h"
#include "app/support/SaidLog.h"
#include "shell/RootView.h"
#include "shell/SignInStrings.h"
#include "shell/SignInView.h"
#include "theme/Announcer.h"
#include "theme/BrandButton.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vt::test {
namespace {

class SignInFailure : public MainWindowTest {
protected:
    SignInView* signInView() { return window->rootView()->signInView(); }
    void press(Qt::Key key) {
        // Through the window, as the window system delivers keys.
        QTest::keyClick(window->windowHandle(), key);
        settle();
    }
    // The sign-in button focused from the keyboard and pressed with Space.
    void startFromKeyboard() {
        ASSERT_NE(signInView(), nullptr);
        ASSERT_NO_FATAL_FAILURE(focusByKeyboard(signInView()->signInButton()));
        press(Qt::Key_Space);
    }
};

// Nothing on this computer can open the browser: the attempt ends with
// "Couldn't open sign-in. Try again.", said aloud, and the focus on the
// button with its ring, ready for another try.
TEST_F(SignInFailure, withNothingToOpenTheBrowserTheFailureIsSaidAndTheButtonKeepsTheFocus) {
    NothingToOpenWith nothing;  // the system's own desktop integration, with no browser to start
    ASSERT_NO_FATAL_FAILURE(open({}, SidebarItem::dashboard));
    ASSERT_FALSE(model().signedIn());
    SignInView* view = signInView();
    ASSERT_NE(view, nullptr);
    Said said(view->voice());
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(startFromKeyboard());
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !view->working(); }));
        awaitKeyboardFocusOn(view->signInButton());
        EXPECT_EQ(QApplication::focusWidget(), view->signInButton()) << "attempt " << attempt;
        EXPECT_TRUE(FocusRing::shows(view->signInButton()));
        EXPECT_FALSE(view->signInButton()->waiting());
        EXPECT_TRUE(view->signInButton()->isEnabled());
        EXPECT_EQ(view->signInButton()->text(), SignInStrings::signIn);
        EXPECT_TRUE(view->errorShown());
        EXPECT_EQ(view->errorText(), SignInStrings::couldNotOpen);
        // Said once for each attempt, the second too, though its text is the same.
        EXPECT_EQ(said.texts, QStringList(attempt + 1, SignInStrings::couldNotOpen));
    }
}

// While the browser is asked the button waits (busy, deaf to keys) but
// keeps the focus; given up from Cancel, the focus goes back to it and
// nothing is said: the user did it.
TEST_F(SignInFailure, whileWaitingTheButtonKeepsTheFocusAndCancelGivesItBack) {
    RecordingDesktop desktop;
    ASSERT_NO_FATAL_FAILURE(open({}, SidebarItem::dashboard));
    Said said(signInView()->voice());
    ASSERT_NO_FATAL_FAILURE(startFromKeyboard());
    SignInView* view = signInView();
    ASSERT_TRUE(view->working());
    EXPECT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), view->signInButton());
    EXPECT_TRUE(view->signInButton()->waiting());
    press(Qt::Key_Space);
    EXPECT_EQ(desktop.opened.size(), 1u) << "a waiting button starts no second attempt";

    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view->cancelButton());
    press(Qt::Key_Space);
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !view->working(); }));
    awaitKeyboardFocusOn(view->signInButton());
    EXPECT_EQ(QApplication::focusWidget(), view->signInButton());
    EXPECT_TRUE(view->cancelButton()->isHidden());
    EXPECT_TRUE(said.texts.isEmpty());
}

}  // namespace
}  // namespace vt::test
