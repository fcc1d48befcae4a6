// Pages in the main window at its usual size, with the demo's figures: what
// does not fit scrolls, and nothing is ever drawn squeezed below the height
// its layout asks for, not even in the frames before the layouts settle.
#include "ShellTestSupport.h"

#include "app/support/ModelSeed.h"
#include "earnings/DashboardSummary.h"
#include "earnings/ListFrame.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "theme/BrandLabel.h"
#include "theme/PageHeader.h"
#include "theme/ScrollPage.h"

#include <QLayout>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <map>

namespace vt::test {
namespace {

// Notes every widget under a root painted shorter than its least height.
// Only widgets without a layout of their own are measured: asking a
// container for its minimum would fill the layout caches under test.
class SqueezedPaints final : public QObject {
public:
    explicit SqueezedPaints(QWidget* root) : root_(root) { qApp->installEventFilter(this); }
    ~SqueezedPaints() override { qApp->removeEventFilter(this); }

    QString seen() const { return seen_.join(QStringLiteral("\n")); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint || !object->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(object);
        if (widget->layout() || !root_->isAncestorOf(widget)) return false;
        const int least = widget->minimumSizeHint().height();
        if (widget->height() < least)
            seen_ << QStringLiteral("%1 '%2' painted %3 px high, needs %4")
                         .arg(QString::fromUtf8(widget->metaObject()->className()), widget->objectName())
                         .arg(widget->height())
                         .arg(least);
        return false;
    }

private:
    QWidget* root_;
    QStringList seen_;
};

class PageLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        seed::signedInWithDashboard(model());
        model().setRows(seed::rowsInEveryState());
    }
    AppModel& model() { return rig.harness.model(); }
    MainWindow* open() {
        window.reset(rig.makeWindow());
        window->resize(MainWindow::defaultSize);
        return window.get();
    }
    PageArea* area() { return window->rootView()->mainView()->pageArea(); }

    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.demo = true}};
    std::unique_ptr<MainWindow> window;
};

// The dashboard is taller than the window: it scrolls at its natural height.
TEST_F(PageLayoutTest, DashboardOpenedWithTheWindowScrollsAtItsNaturalHeight) {
    open();
    SqueezedPaints squeezed(window.get());
    window->show();
    settle();
    EXPECT_TRUE(squeezed.seen().isEmpty()) << squeezed.seen().toStdString();

    auto* summary = area()->page()->findChild<DashboardSummary*>();
    ASSERT_NE(summary, nullptr);
    auto* scroll = area()->page()->findChild<ScrollPage*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());
    EXPECT_GE(scroll->widget()->height(), scroll->widget()->minimumSizeHint().height());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    auto* balance = summary->findChild<QWidget*>(QStringLiteral("balance"));
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->height(), balance->sizeHint().height());
    for (ListFrame* list : {summary->offerList(), summary->recentList()}) {
        ASSERT_GT(list->rowCount(), 0);
        EXPECT_EQ(list->height(), list->sizeHint().height()) << list->objectName().toStdString();
    }
}

// The dashboard's other faces: the first-run card, and figures arriving
// while the loading skeleton is shown.
TEST_F(PageLayoutTest, DashboardFirstRunAndLateFiguresAreNeverDrawnSqueezed) {
    model().setSummary(Summary{});
    model().setSubmissions({});
    open();
    {
        SqueezedPaints squeezed(window.get());
        window->show();
        settle();
        EXPECT_TRUE(squeezed.seen().isEmpty()) << "first run:\n" << squeezed.seen().toStdString();
        auto* summary = area()->page()->findChild<DashboardSummary*>();
        ASSERT_NE(summary, nullptr);
        EXPECT_TRUE(summary->findChild<QWidget*>(QStringLiteral("firstRun"))->isVisible());
    }
    model().setSummary(std::nullopt);
    model().setDashboardLoading(true);
    settle();
    ASSERT_EQ(area()->page()->findChild<DashboardSummary*>(), nullptr);
    SqueezedPaints squeezed(window.get());
    seed::signedInWithDashboard(model());
    settle();
    EXPECT_TRUE(squeezed.seen().isEmpty()) << "late figures:\n" << squeezed.seen().toStdString();
}

// Every page, opened from another one in a window already shown.
TEST_F(PageLayoutTest, NoPageIsDrawnSqueezedWhenOpened) {
    open()->show();
    settle();
    for (const SidebarItem item : allSidebarItems) {
        model().setSection(item == SidebarItem::sessions ? SidebarItem::dashboard : SidebarItem::sessions);
        settle();
        SqueezedPaints squeezed(area());
        model().setSection(item);
        settle();
        EXPECT_TRUE(squeezed.seen().isEmpty()) << rawValue(item) << ":\n" << squeezed.seen().toStdString();
    }
}

// Every page starts its content at one left edge in the window: the title
// of each page header, mapped to the window, at every width where no page's
// column is held to its cap (a page that scrolls has less width than one
// that does not). Wider than a cap, a capped column is centred in the page
// by design, and its edge moves with the window.
TEST_F(PageLayoutTest, EveryPageStartsAtOneLeftEdge) {
    open()->show();
    settle();
    for (const int width : {MainWindow::minimumContentSize.width(), 1060}) {
        window->resize(width, MainWindow::defaultSize.height());
        settle();
        std::map<int, QStringList> edges;
        for (const SidebarItem item : allSidebarItems) {
            model().setSection(item);
            settle();
            auto* header = area()->page()->findChild<PageHeader*>();
            ASSERT_NE(header, nullptr) << rawValue(item);
            const int x = header->titleLabel()->mapTo(window.get(), QPoint(0, 0)).x();
            edges[x] << QString::fromStdString(std::string(rawValue(item)));
        }
        QStringList seen;
        for (const auto& [x, pages] : edges)
            seen << QStringLiteral("%1: %2").arg(x).arg(pages.join(QStringLiteral(", ")));
        EXPECT_EQ(edges.size(), 1u) << "at width " << width << ", page content starts at\n"
                                    << seen.join(QStringLiteral("\n")).toStdString();
    }
}

}  // namespace
}  // namespace vt::test
