// "Try again" pressed with Space keeps the focus in the page, on the real
// window: the failed block's button on the Dashboard, Submissions and
// Payouts, and the "Couldn't refresh" notice's over loaded figures on each.
// While the retry's load is held the focus neither leaves the page nor lands
// on a control further down; when the load fails again it is on the
// button of the block (or notice) shown again, with its ring; when it
// succeeds, on the first control of what replaced the block, or on the
// control after the notice.
#include "ShellTestSupport.h"

#include "app/screens/ScreenShots.h"
#include "app/support/ReplyGate.h"
#include "earnings/EarningsPage.h"
#include "model/Background.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "support/FakeEndpoints.h"
#include "support/FakeReply.h"
#include "support/FakeService.h"
#include "theme/Appearance.h"
#include "theme/BrandButton.h"
#include "theme/ErrorNotice.h"
#include "theme/FocusRing.h"
#include "theme/ReadingOrder.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vt::test {
namespace {

QString nameOf(QWidget* widget) {
    QAccessibleInterface* iface = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

std::string describe(QWidget* widget) {
    if (!widget) return "nothing";
    return std::string(widget->metaObject()->className()) + " \"" + nameOf(widget).toStdString() + "\" " +
           widget->objectName().toStdString();
}

// How the load behind a page answers: as the service does, or with an
// error; a held answer waits for the gate first.
struct LoadReplies {
    enum class Next { succeed, fail, holdThenFail, holdThenSucceed };
    std::atomic<Next> next{Next::succeed};
    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    // Where a held answer after the first one waits.
    std::shared_ptr<ReplyGate> later = std::make_shared<ReplyGate>();
    std::atomic<int> held{0};
    std::atomic<int> failures{0};
};

struct TryAgainCase {
    const char* name;
    SidebarItem page;
    const char* path;      // the load that fails
    const char* body;      // its answer when it works
    bool notice;           // over loaded figures, else the failed block
    const char* button;    // the failed block's button (object name)
};

const TryAgainCase kCases[] = {
    {"DashboardBlock", SidebarItem::dashboard, "/api/extension/summary", FakeEndpoints::kSummary, false, "tryAgain"},
    {"DashboardNotice", SidebarItem::dashboard, "/api/extension/summary", FakeEndpoints::kSummary, true, nullptr},
    {"SubmissionsBlock", SidebarItem::submissions, "/api/extension/summary", FakeEndpoints::kSummary, false,
     "emptyAction"},
    {"SubmissionsNotice", SidebarItem::submissions, "/api/extension/summary", FakeEndpoints::kSummary, true, nullptr},
    {"PayoutsBlock", SidebarItem::payouts, "/api/desktop/payouts", FakeEndpoints::kPayouts, false, "tryAgain"},
    {"PayoutsNotice", SidebarItem::payouts, "/api/desktop/payouts", FakeEndpoints::kPayouts, true, nullptr},
};

void PrintTo(const TryAgainCase& c, std::ostream* out) {
    *out << c.name;
}

class TryAgainFocus : public ::testing::TestWithParam<TryAgainCase> {
protected:
    AppModel& model() { return rig->harness.model(); }
    EarningsPage* page() {
        return qobject_cast<EarningsPage*>(window->rootView()->mainView()->pageArea()->page());
    }

    // The window on the case's page, its load failed, with the page's
    // "Try again" shown.
    void open() {
        const TryAgainCase& c = GetParam();
        rig = std::make_unique<ShellRig>(ModelHarness::Options{.service = true, .signedIn = true});
        auto replies = replies_;
        const std::string body = c.body;
        rig->harness.service().route("GET", c.path, [replies, body](const RecordedRequest&, const auto&) {
            using Next = LoadReplies::Next;
            const Next next = replies->next.load();
            if (next == Next::holdThenFail || next == Next::holdThenSucceed)
                (replies->held++ == 0 ? replies->gate : replies->later)->pass();
            if (next == Next::succeed || next == Next::holdThenSucceed) return FakeReply::ok(body);
            // A new sentence each time, so that a failed block is built anew.
            const int failure = ++replies->failures;
            return FakeReply::json(503, R"({"error": "Down for now ()" + std::to_string(failure) + R"()."})");
        });
        if (!c.notice) replies_->next = LoadReplies::Next::fail;
        model().setSection(c.page);
        window.reset(rig->makeActiveWindow());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(drive([&] { return page() != nullptr && !model().payoutsLoading(); }));
        if (c.notice) {
            // Figures first, then a reload that fails over them.
            ASSERT_TRUE(load());
            replies_->next = LoadReplies::Next::fail;
            ASSERT_TRUE(load());
        } else {
            ASSERT_TRUE(load());
        }
        ASSERT_TRUE(drive([&] {
            QWidget* button = tryAgain();
            return button && button->isVisible();
        })) << "no \"Try again\" shown";
    }

    QWidget* tryAgain() {
        const TryAgainCase& c = GetParam();
        if (c.notice) return page()->notice()->isVisible() ? page()->notice()->retryButton() : nullptr;
        for (auto* button : page()->findChildren<BrandButton*>(QString::fromLatin1(c.button)))
            if (button->isVisible() && button->text() == ErrorNotice::tryAgain) return button;
        return nullptr;
    }

    // Runs the page's own load to its end.
    bool load() {
        if (GetParam().page == SidebarItem::payouts) {
            ModelHarness::run(model().loadPayouts());
        } else {
            ModelHarness::run(model().loadDashboard());
        }
        return drive([&] { return settled(); });
    }
    bool settled() {
        const bool loading = GetParam().page == SidebarItem::payouts
                                 ? model().payoutsLoading()
                                 : model().dashboardLoading() || model().dashboardReloading();
        return !loading && (!page() || !page()->notice()->retrying());
    }
    bool drive(const std::function<bool()>& done) {
        return ModelHarness::waitUntil([&] {
            settle();
            if (done()) return true;
            if (rig->harness.clock().waiting() > 0) rig->harness.clock().advance(std::chrono::milliseconds(10));
            return false;
        });
    }

    std::unique_ptr<ShellRig> rig;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<LoadReplies> replies_ = std::make_shared<LoadReplies>();
};

TEST_P(TryAgainFocus, keepsTheFocusInThePage) {
    const TryAgainCase& c = GetParam();
    for (const bool works : {false, true}) {
        SCOPED_TRACE(works ? "the retry works" : "the retry fails again");
        replies_ = std::make_shared<LoadReplies>();
        ASSERT_NO_FATAL_FAILURE(open());
        QWidget* button = tryAgain();
        button->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(button->hasFocus());
        // The control after the notice, which the figures begin with.
        const QList<QWidget*> stops = ReadingOrder::tabStops(page());
        const qsizetype at = stops.indexOf(button);
        ASSERT_GE(at, 0);
        QWidget* after = stops.value(at + 1);

        // Every control the focus passes through stays in the page and has a name.
        std::vector<std::string> strays;
        EarningsPage* shownPage = page();
        const QMetaObject::Connection watch =
            QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
                if (!now || !(now == shownPage || shownPage->isAncestorOf(now)) || nameOf(now).isEmpty())
                    strays.push_back(describe(now));
            });
        const auto stop = qScopeGuard([&] { QObject::disconnect(watch); });
        replies_->next = works ? LoadReplies::Next::holdThenSucceed : LoadReplies::Next::holdThenFail;
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        ASSERT_TRUE(drive([&] { return replies_->gate->arrived() == 1; }));
        settle();
        QWidget* meanwhile = QApplication::focusWidget();
        EXPECT_TRUE(meanwhile == page() || page()->isAncestorOf(meanwhile)) << describe(meanwhile);
        // What a screen reader is told has the focus has a name.
        EXPECT_FALSE(nameOf(meanwhile).isEmpty()) << describe(meanwhile);
        if (c.notice) {
            EXPECT_EQ(meanwhile, button) << "while the retry runs: " << describe(meanwhile);
            EXPECT_TRUE(page()->notice()->retrying());
        } else {
            // The block stays, or gives way to the skeleton, which holds the
            // focus meanwhile: never a control further down.
            EXPECT_TRUE(meanwhile == page()->content() || meanwhile == button) << describe(meanwhile);
        }
        if (c.notice && !works) {
            // For review: the notice trying, under the keyboard's ring.
            for (const auto& [scheme, suffix] :
                 {std::pair{Appearance::Scheme::Light, "light"}, std::pair{Appearance::Scheme::Dark, "dark"}}) {
                Appearance::instance().setScheme(scheme);
                settle();
                window->grab().save(screensDir() + QStringLiteral("/try-again-%1-trying-%2.png")
                                                       .arg(QLatin1String(c.name), QLatin1String(suffix)));
            }
            Appearance::instance().setScheme(Appearance::Scheme::Light);
            settle();
        }

        replies_->gate->open();
        ASSERT_TRUE(drive([&] { return settled(); }));
        QWidget* expected = nullptr;
        if (!works) {
            ASSERT_TRUE(drive([&] { return tryAgain() && QApplication::focusWidget() == tryAgain(); }))
                << "the focus is on " << describe(QApplication::focusWidget());
            expected = tryAgain();
        } else if (c.notice) {
            ASSERT_TRUE(drive([&] { return page()->notice()->isHidden(); }));
            expected = after;
        } else {
            ASSERT_TRUE(drive([&] { return !tryAgain(); }));
            expected = ReadingOrder::tabStops(page()->content()).value(0);
        }
        ASSERT_NE(expected, nullptr);
        awaitFocusOn(expected);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, expected) << "the focus is on " << describe(focused) << ", not " << describe(expected);
        EXPECT_TRUE(FocusRing::shows(focused)) << describe(focused);
        EXPECT_EQ(strays, std::vector<std::string>{}) << "the focus went through these";
        // For review: where the focus ended, in both appearances.
        for (const auto& [scheme, suffix] :
             {std::pair{Appearance::Scheme::Light, "light"}, std::pair{Appearance::Scheme::Dark, "dark"}}) {
            Appearance::instance().setScheme(scheme);
            settle();
            window->grab().save(screensDir() + QStringLiteral("/try-again-%1-%2-%3.png")
                                                   .arg(QLatin1String(c.name), QLatin1String(works ? "worked" : "failed"),
                                                        QLatin1String(suffix)));
        }
        Appearance::instance().setScheme(Appearance::Scheme::Light);
        settle();
        window.reset();
        rig.reset();
    }
}

// A Refresh pressed while the notice's retry runs takes the retry's place:
// the retry's answer, come first, is dropped, and the notice stays "Trying…"
// with the focus until the Refresh's load ends. Failed, the focus is then on
// the notice's "Try again"; worked, on the control after it.
class TryAgainOvertaken : public TryAgainFocus {};

TEST_P(TryAgainOvertaken, keepsTheNoticeAndItsFocusUntilTheRefreshEnds) {
    for (const bool works : {false, true}) {
        SCOPED_TRACE(works ? "the Refresh works" : "the Refresh fails");
        replies_ = std::make_shared<LoadReplies>();
        ASSERT_NO_FATAL_FAILURE(open());
        QWidget* button = tryAgain();
        const QList<QWidget*> stops = ReadingOrder::tabStops(page());
        QWidget* after = stops.value(stops.indexOf(button) + 1);
        button->setFocus(Qt::TabFocusReason);
        settle();
        std::vector<std::string> moves;
        const QMetaObject::Connection watch = QObject::connect(
            qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) { moves.push_back(describe(now)); });
        const auto stop = qScopeGuard([&] { QObject::disconnect(watch); });

        replies_->next = works ? LoadReplies::Next::holdThenSucceed : LoadReplies::Next::holdThenFail;
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        ASSERT_TRUE(drive([&] { return replies_->gate->arrived() == 1; }));
        page()->refreshButton()->click();
        ASSERT_TRUE(drive([&] { return replies_->later->arrived() == 1; }));
        // The retry's answer first, taken in while the Refresh's waits.
        const int waiting = background::workers().activeThreadCount();
        replies_->gate->open();
        ASSERT_TRUE(drive([&] { return background::workers().activeThreadCount() < waiting; }));
        settle();
        EXPECT_TRUE(page()->notice()->isVisible() && page()->notice()->retrying());
        EXPECT_EQ(QApplication::focusWidget(), button) << describe(QApplication::focusWidget());

        replies_->later->open();
        ASSERT_TRUE(drive([&] { return settled(); }));
        if (works) {
            ASSERT_TRUE(drive([&] { return page()->notice()->isHidden(); }));
        }
        QWidget* expected = works ? after : tryAgain();
        ASSERT_NE(expected, nullptr);
        awaitFocusOn(expected);
        EXPECT_EQ(QApplication::focusWidget(), expected) << describe(QApplication::focusWidget());
        EXPECT_EQ(moves, works ? std::vector<std::string>{describe(after)} : std::vector<std::string>{})
            << "the focus moved on the way";
        window.reset();
        rig.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPage, TryAgainFocus, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TryAgainCase>& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(EveryNotice, TryAgainOvertaken, ::testing::Values(kCases[1], kCases[3], kCases[5]),
                         [](const ::testing::TestParamInfo<TryAgainCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vt::test
