// "Try again" pressed with Space keeps the focus in the page, on the real
// window: the failed block's button on the Dashboard, Submissions and
// Payouts, and the "Couldn't refresh" notice's over loaded figures on each.
// While the retry's load is held the focus neither leaves the page nor lands
// on a control further down; when the load fails again it is on the
// button of the block (or notice) shown again, with its ring; when it
// succeeds, on the first control of what replaced the block, or on the
// control after the notice.
#include "TryAgainRig.h"

#include "app/screens/ScreenShots.h"
#include "earnings/EarningsPage.h"
#include "model/Background.h"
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

// The case's page (see TryAgainRig), reached through the rig's members
// under the names the tests use.
class TryAgainFocus : public ::testing::TestWithParam<TryAgainCase> {
protected:
    AppModel& model() { return page_.model(); }
    EarningsPage* page() { return page_.page(); }
    void open() {
        page_.replies_ = replies_;
        page_.open();
        window = page_.window.get();
    }
    QWidget* tryAgain() { return page_.tryAgain(); }
    bool settled() { return page_.settled(); }
    bool drive(const std::function<bool()>& done) { return page_.drive(done); }

    TryAgainRig page_{GetParam()};
    MainWindow* window = nullptr;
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
        if (!works) {
            // For review: the notice trying, or the block waiting (Payouts')
            // or given way to the skeleton, under the keyboard's ring.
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
        page_.window.reset();
        page_.rig.reset();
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
        page_.window.reset();
        page_.rig.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPage, TryAgainFocus, ::testing::ValuesIn(kTryAgainCases),
                         [](const ::testing::TestParamInfo<TryAgainCase>& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(EveryNotice, TryAgainOvertaken, ::testing::Values(kTryAgainCases[1], kTryAgainCases[3], kTryAgainCases[5]),
                         [](const ::testing::TestParamInfo<TryAgainCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vt::test
