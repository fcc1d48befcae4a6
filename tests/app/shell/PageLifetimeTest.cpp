// Screens that go away while an operation they started is still running are
// never touched afterwards (run under the sanitizer build to catch a
// use-after-free).
#include "ShellTestSupport.h"

#include "app/support/ModelSeed.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/SignInView.h"
#include "shell/UpdateButton.h"
#include "theme/BrandButton.h"
#include "model/Background.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace vt::test {
namespace {

TEST(PageLifetimeTest, SignInScreenDismissedWhileTheBrowserIsOpen) {
    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.service = true}};
    std::unique_ptr<MainWindow> window(rig.makeWindow());
    window->show();
    settle();
    QPointer<SignInView> view = window->rootView()->signInView();
    ASSERT_TRUE(view);
    view->signInButton()->click();
    ASSERT_TRUE(view->working());
    ASSERT_EQ(desktop.opened.size(), 1u);
    const std::string state = SignInSession::stateOf(
        "vellumtide://x?" + QUrl(desktop.opened[0]).query(QUrl::FullyEncoded));
    // The screen goes (another way of signing in finished first).
    rig.harness.model().setSignedIn(true);
    settle();
    ASSERT_TRUE(view.isNull());
    // The browser answers afterwards: the attempt ends without the view.
    rig.session.deliver(QString::fromStdString("vellumtide://auth/callback?code=late&state=" + state));
    ModelHarness::settle();
    settle();
    EXPECT_FALSE(rig.session.waiting());
}

TEST(PageLifetimeTest, SignInScreenDismissedThenCancelled) {
    RecordingDesktop desktop;
    ShellRig rig{};
    auto* view = new SignInView(rig.harness.model(), rig.session);
    view->signInButton()->click();
    ASSERT_TRUE(rig.session.waiting());
    delete view;
    rig.session.cancel();
    settle();
    EXPECT_FALSE(rig.session.waiting());
}

TEST(PageLifetimeTest, UpdateButtonGoneBeforeItsFileCheckAnswers) {
    ShellRig rig{};
    ReleaseInfo release;
    release.version = "9.9.9";
    release.url = "https://download.vellumtide.test/v.tar.gz";
    for (int i = 0; i < 20; ++i) delete new UpdateButton(rig.harness.model(), release);
    ModelHarness::settle();
    settle();
}

TEST(PageLifetimeTest, SwitchingPagesWhileTheDashboardLoads) {
    ShellRig rig{ModelHarness::Options{.service = true, .signedIn = true}};
    rig.harness.service().replyAlways("GET", "/api/extension/summary", FakeReply::delayed(std::chrono::milliseconds(50)));
    std::unique_ptr<MainWindow> window(rig.makeWindow());
    rig.harness.model().setSignedIn(true);
    window->show();
    settle();
    PageArea* area = window->rootView()->mainView()->pageArea();
    for (int round = 0; round < 3; ++round) {
        vt::launch(rig.harness.model().loadDashboard());
        for (SidebarItem item : allSidebarItems) {
            rig.harness.model().setSection(item);
            settle();
        }
    }
    ModelHarness::settle();
    settle();
    EXPECT_NE(area->page(), nullptr);
}

}  // namespace
}  // namespace vt::test
