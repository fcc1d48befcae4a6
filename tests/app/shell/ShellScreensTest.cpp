// Screenshots of the main window for review, light and dark, written to
// <build>/screens: every section in demo mode, signed out, with an update on
// offer (full and compact sidebar) and with a toast.
#include "ShellTestSupport.h"

#include "app/screens/ScreenShots.h"
#include "app/support/ModelSeed.h"
#include "shell/MainView.h"
#include "shell/RootView.h"
#include "shell/Sidebar.h"
#include "shell/SignInView.h"
#include "theme/BrandButton.h"
#include "shell/SidebarStrings.h"

#include <gtest/gtest.h>

namespace vt::test {
namespace {

ReleaseInfo release() {
    ReleaseInfo info;
    info.version = "1.4.0";
    info.url = "https://download.vellumtide.test/vellumtide-1.4.0.tar.gz";
    info.notes = "Faster scans, a compact sidebar and clearer payout messages for everyone.";
    return info;
}

class ShellScreensTest : public ::testing::Test {
protected:
    void render(const QString& name) {
        renderBoth(name, MainWindow::defaultSize, [this] { return rig.makeWindow(); });
        const QImage light(screensDir() + "/" + name + "-light.png");
        ASSERT_FALSE(light.isNull()) << name.toStdString();
        EXPECT_GE(light.width(), MainWindow::defaultSize.width());
    }
    void signedInDemo() {
        seed::signedInWithDashboard(rig.harness.model());
        rig.harness.model().setRows(seed::rowsInEveryState());
    }
    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.demo = true}};
};

TEST_F(ShellScreensTest, EverySectionInDemoMode) {
    signedInDemo();
    for (const auto& page : SidebarStrings::pages) {
        rig.harness.model().setSection(page.item);
        render(QStringLiteral("shell-section-") + QString::fromUtf8(rawValue(page.item).data()));
    }
}

TEST_F(ShellScreensTest, SignedOut) {
    // Outside demo mode, with no stored token.
    ShellRig signedOut;
    ASSERT_FALSE(signedOut.harness.model().signedIn());
    const auto make = [&signedOut] { return signedOut.makeWindow(); };
    renderBoth(QStringLiteral("shell-signed-out"), MainWindow::defaultSize, make);
    signedOut.harness.model().setSignInError(QStringLiteral("Something went wrong. Try again in a moment."));
    renderBoth(QStringLiteral("shell-signed-out-error"), MainWindow::defaultSize, make);
    // Waiting for the browser: the button busy, the way back offered.
    renderBoth(QStringLiteral("shell-signing-in"), MainWindow::defaultSize, [&signedOut] {
        MainWindow* window = signedOut.makeWindow();
        window->rootView()->signInView()->signInButton()->click();
        return window;
    });
    signedOut.session.cancel();
}

TEST_F(ShellScreensTest, UpdateAvailableFullAndCompactWithToast) {
    signedInDemo();
    rig.harness.model().setAvailableUpdate(release());
    render(QStringLiteral("shell-update-available"));
    rig.harness.model().setUpdatePhase(UpdateInstaller::Phase::downloading(0.42));
    rig.harness.model().show(QStringLiteral("Sent 3 sessions"), QStringLiteral("checkmark.circle.fill"));
    render(QStringLiteral("shell-update-downloading-toast"));
    rig.harness.model().setUpdatePhase(std::nullopt);
    rig.compact.setCompact(true);
    rig.harness.model().setSection(SidebarItem::sessions);
    render(QStringLiteral("shell-compact-update"));
}

}  // namespace
}  // namespace vt::test
