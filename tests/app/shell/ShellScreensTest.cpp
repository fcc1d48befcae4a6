// Screenshots of the main window for review, light and dark, written to
// <build>/screens: every section in demo mode, signed out, with an update on
// offer (full and compact sidebar) and with a toast.
#include "ShellTestSupport.h"

#include "app/screens/ScreenShots.h"
#include "app/support/ModelSeed.h"
#include "shell/MainView.h"
#include "shell/RootView.h"
#include "shell/Sidebar.h"
#include "shell/SignInStrings.h"
#include "shell/SignInView.h"
#include "theme/BrandButton.h"
#include "shell/SidebarStrings.h"
#include "shell/UpdateRequiredAlert.h"
#include "earnings/PayoutsStrings.h"
#include "theme/Appearance.h"
#include "theme/LinkButton.h"
#include "theme/UnopenedLinkNote.h"

#include <QApplication>
#include <QMessageBox>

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
        render(name, [this] { return rig.makeWindow(); });
    }
    void render(const QString& name, const std::function<QWidget*()>& make) {
        renderBoth(name, MainWindow::defaultSize, make);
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
    // Nothing on this computer could open the browser.
    signedOut.harness.model().setSignInError(SignInStrings::couldNotOpen);
    renderBoth(QStringLiteral("shell-sign-in-could-not-open"), MainWindow::defaultSize, make);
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

// A service error passed through to a toast, and release notes long enough
// to be cut on their third line.
TEST_F(ShellScreensTest, LongToastAndLongReleaseNotes) {
    signedInDemo();
    ReleaseInfo info = release();
    info.notes = "Faster scans of large session folders, steadier uploads on slow connections, clearer errors "
                 "when the service is busy, and a reworked payouts page with history.";
    rig.harness.model().setAvailableUpdate(info);
    rig.harness.model().show(
        QStringLiteral("Couldn't send 3 sessions. The service answered: the upload window for this account is "
                       "closed while a review of earlier submissions finishes; please try again in a few minutes."),
        QStringLiteral("exclamationmark.triangle.fill"));
    render(QStringLiteral("shell-long-toast"));
}

// A page whose web link the desktop could not open: the note with the
// address just under the link.
TEST_F(ShellScreensTest, LinkThatCouldNotOpen) {
    signedInDemo();
    rig.harness.model().setSection(SidebarItem::payouts);
    render(QStringLiteral("shell-link-not-opened"), [this] {
        MainWindow* window = rig.makeWindow();
        window->resize(MainWindow::defaultSize);
        window->show();
        settle();
        for (auto* link : window->findChildren<LinkButton*>())
            if (link->text().startsWith(PayoutsStrings::openOn)) UnopenedLinkNote::present(link, link->url());
        EXPECT_NE(UnopenedLinkNote::in(window), nullptr);
        return window;
    });
}

// The alert shown when the service refuses this version, title in its body.
TEST_F(ShellScreensTest, UpdateRequiredAlert) {
    signedInDemo();
    for (const bool dark : {false, true}) {
        Appearance::instance().setScheme(dark ? Appearance::Scheme::Dark : Appearance::Scheme::Light);
        std::unique_ptr<MainWindow> window(rig.makeWindow());
        window->resize(MainWindow::defaultSize);
        window->show();
        rig.harness.model().setUpdateRequired(QStringLiteral("This version of Vellumtide is no longer supported."));
        QApplication::processEvents();
        QMessageBox* box = window->updateRequiredAlert()->box();
        ASSERT_NE(box, nullptr);
        const QImage shot = grabSettled(*box, box->sizeHint());
        shot.save(screensDir() + (dark ? "/shell-update-required-dark.png" : "/shell-update-required-light.png"));
        rig.harness.model().setUpdateRequired(std::nullopt);
        QApplication::processEvents();
    }
    Appearance::instance().setScheme(Appearance::Scheme::Light);
}

}  // namespace
}  // namespace vt::test
