// The first Tab after start shows the focus ring on the control it reaches,
// as every later Tab does. Its own test program: nothing has had the focus
// before, as when the application has just started.
#include "ShellTestSupport.h"

#include "app/screens/ScreenShots.h"
#include "app/support/ModelSeed.h"
#include "shell/MainView.h"
#include "shell/RootView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarButton.h"
#include "theme/Brand.h"
#include "theme/FocusRing.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vt::test {
namespace {

// The ring runs along the top edge of the control.
bool ringAtTop(QWidget* w) {
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, 0) == Brand::ink.color();
}

TEST(FirstTab, theFirstTabAfterStartShowsTheRing) {
    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.demo = true}};
    seed::signedInWithDashboard(rig.harness.model());
    std::unique_ptr<MainWindow> window(rig.makeActiveWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), window.get()) << "no control has the focus at start";

    QTest::keyClick(window.get(), Qt::Key_Tab);
    settle();
    QWidget* first = QApplication::focusWidget();
    ASSERT_EQ(first, window->sidebarButton()) << "the toolbar's button comes first";
    EXPECT_TRUE(FocusRing::shows(first));
    EXPECT_TRUE(ringAtTop(first));

    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    QWidget* second = QApplication::focusWidget();
    ASSERT_EQ(second, window->rootView()->mainView()->sidebar()->button(SidebarItem::dashboard));
    EXPECT_TRUE(FocusRing::shows(second));
    EXPECT_TRUE(ringAtTop(second));
    EXPECT_FALSE(FocusRing::shows(first));
}

}  // namespace
}  // namespace vt::test
