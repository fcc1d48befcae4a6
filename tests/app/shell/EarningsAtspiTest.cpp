// The earnings pages as a screen reader on Linux meets them (see
// AtspiClient.h): the payout bar reads its percent wherever it shows, a
// submission row says whether it is open, and every control a user can reach
// has a name in every state the pages can be in.
#include "AtspiClient.h"
#include "ShellTestSupport.h"

#include "app/model/DrivenTask.h"
#include "app/support/ModelSeed.h"
#include "earnings/DashboardPresenter.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsPresenter.h"
#include "earnings/PayoutsView.h"
#include "earnings/SubmissionEntry.h"
#include "earnings/SubmissionsView.h"
#include "shell/MainView.h"
#include "shell/MenuBarPanel.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/SidebarPresenter.h"
#include "theme/BrandButton.h"
#include "theme/HoverRow.h"
#include "theme/PayoutBar.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace vt::test {
namespace {

using namespace atspi;

class EarningsAtspi : public ::testing::Test {
protected:
    // The window on the demo account's dashboard, seen over the bus; false
    // when something on the way failed (the failure is recorded).
    bool open() {
        switchOn(client);
        if (::testing::Test::HasFatalFailure()) return false;
        if (!finishDriven(rig.harness, model().loadDashboard())) {
            ADD_FAILURE() << "the demo dashboard loads";
            return false;
        }
        model().setSection(SidebarItem::dashboard);
        window.reset(rig.makeWindow());
        window->resize(MainWindow::defaultSize);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            ADD_FAILURE() << "the window shows";
            return false;
        }
        settle();
        app = client.application();
        if (app.isEmpty()) ADD_FAILURE() << "the application registered with the AT-SPI registry";
        return !app.isEmpty();
    }

    AppModel& model() { return rig.harness.model(); }
    QWidget* page() { return window->rootView()->mainView()->pageArea()->page(); }
    static QString path(QWidget* widget) { return pathOf(QAccessible::queryAccessibleInterface(widget)); }

    // Shows `section` and waits until its loads have settled.
    void show(SidebarItem section) {
        model().setSection(section);
        settle();
        ASSERT_TRUE(ModelHarness::waitUntil([&] {
            settle();
            if (rig.harness.clock().waiting() > 0) rig.harness.clock().advance(std::chrono::milliseconds(10));
            return !model().payoutsLoading() && !model().dashboardLoading();
        }));
        settle();
    }

    // The page's bar once it shows `fraction`. A page presents a change of
    // the model a turn of the event loop later, and that turn may come only
    // while a screen reader's question runs the event loop.
    PayoutBar* pageBarShowing(double fraction) {
        PayoutBar* bar = nullptr;
        const bool shown = ModelHarness::waitUntil([&] {
            settle();
            bar = page()->findChild<PayoutBar*>();
            return bar && bar->fraction() == fraction;
        });
        EXPECT_TRUE(shown) << "the page's bar shows " << fraction;
        return bar;
    }

    // The elements under `at` that a user moves to or acts on (controls,
    // fields, links, rows, values) and that have no name, as "<role> at
    // <path>"; hidden parts are skipped, and so are the plain containers.
    QStringList unnamed(const QString& at, int depth = 0) {
        static const QStringList containers = {QStringLiteral("filler"), QStringLiteral("invalid"),
                                               QStringLiteral("panel"), QStringLiteral("scroll pane"),
                                               QStringLiteral("scroll bar")};
        static const QStringList controls = {
            QStringLiteral("push button"), QStringLiteral("toggle button"), QStringLiteral("check box"),
            QStringLiteral("radio button"), QStringLiteral("text"), QStringLiteral("entry"),
            QStringLiteral("link"), QStringLiteral("page tab"), QStringLiteral("list item"),
            QStringLiteral("progress bar"), QStringLiteral("combo box"), QStringLiteral("slider")};
        QStringList out;
        if (depth > 40 || !client.hasState(app, at, stateShowing)) return out;
        const QString role = client.roleName(app, at);
        const bool reachable =
            controls.contains(role) || (client.hasState(app, at, stateFocusable) && !containers.contains(role));
        if (reachable && client.name(app, at).trimmed().isEmpty()) out << role + QStringLiteral(" ") + objectAt(at);
        for (const auto& [service, child] : client.children(app, at)) out << unnamed(child, depth + 1);
        return out;
    }

    // The object behind a path, as "<class> <object name>".
    static QString objectAt(const QString& at) {
        QAccessibleInterface* iface = QAccessible::accessibleInterface(at.section(QLatin1Char('/'), -1).toUInt());
        QObject* object = iface ? iface->object() : nullptr;
        return object ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') + object->objectName()
                      : at;
    }

    // Checks the bar's name, role and what a screen reader reads of its value.
    void expectBar(PayoutBar* bar, double fraction, const char* where) {
        SCOPED_TRACE(where);
        ASSERT_NE(bar, nullptr);
        const QString at = path(bar);
        EXPECT_EQ(client.name(app, at), PayoutBar::accessibleLabel);
        EXPECT_EQ(client.roleName(app, at), QStringLiteral("progress bar"));
        EXPECT_TRUE(client.children(app, at).isEmpty()) << "one element";
        EXPECT_EQ(client.percentText(app, at), PayoutBar::valueText(fraction));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Value), PayoutBar::valueText(fraction));
    }

    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.demo = true, .demoState = std::string("normal")}};
    Client client;
    QString app;
    std::unique_ptr<MainWindow> window;
};

TEST_F(EarningsAtspi, thePayoutBarReadsItsPercentOnTheDashboardThePayoutsPageAndTheTrayPanel) {
    if (!inside()) return runInside();
    ASSERT_TRUE(open());

    // The dashboard, and the value follows a new balance: truncated, and
    // never past the whole.
    for (const auto& [balance, spoken] : {std::pair{int64_t{2498}, "99 percent"}, std::pair{int64_t{999'999}, "100 percent"}}) {
        Summary summary = *model().summary();
        summary.threshold_cents = 2500;
        summary.balance_cents = balance;
        model().setSummary(summary);
        const double fraction = DashboardPresenter::balance(summary, model().display()).fraction;
        PayoutBar* bar = pageBarShowing(fraction);
        expectBar(bar, fraction, "dashboard");
        EXPECT_EQ(client.percentText(app, path(bar)), QString::fromUtf8(spoken));
    }

    // The Payouts page, over a redeemable amount of its own.
    ASSERT_NO_FATAL_FAILURE(show(SidebarItem::payouts));
    PayoutOverview overview = *model().payouts();
    overview.threshold_cents = 2500;
    overview.redeemable_cents = 1000;
    model().setPayouts(overview);
    ASSERT_NE(qobject_cast<PayoutsView*>(page()), nullptr);
    PayoutBar* bar = pageBarShowing(PayoutsPresenter::fraction(overview));
    ASSERT_NE(bar, nullptr);
    expectBar(bar, bar->fraction(), "payouts");
    EXPECT_EQ(client.percentText(app, path(bar)), QStringLiteral("40 percent"));

    // The tray panel, shown as the tray shows it, long after the model started.
    ASSERT_TRUE(rig.startModelAtRest());
    auto* panel = new MenuBarPanel(model(), rig.commands);
    panel->setWindowFlag(Qt::Popup);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    settle();
    expectBar(panel->findChild<PayoutBar*>(), SidebarPresenter::balanceFraction(*model().summary()), "tray panel");
    panel->close();
    settle();
}

TEST_F(EarningsAtspi, aSubmissionRowSaysWhetherItIsOpen) {
    if (!inside()) return runInside();
    ASSERT_TRUE(open());
    ASSERT_NO_FATAL_FAILURE(show(SidebarItem::submissions));
    auto* view = qobject_cast<SubmissionsView*>(page());
    ASSERT_NE(view, nullptr);
    const auto entries = view->findChildren<SubmissionEntry*>();
    ASSERT_GE(entries.size(), 2);
    const QString first = path(entries[0]->hoverRow());
    const QString second = path(entries[1]->hoverRow());
    const QString name = client.name(app, first);
    for (const QString& row : {first, second}) {
        EXPECT_TRUE(client.hasState(app, row, stateExpandable));
        EXPECT_FALSE(client.hasState(app, row, stateExpanded));
    }
    EXPECT_EQ(client.description(app, first), QStringLiteral("Shows the details"));

    // A screen reader's action opens the row, as a click does; opening
    // another closes it.
    ASSERT_TRUE(client.doAction(app, first, 0));
    settle();
    EXPECT_TRUE(client.hasState(app, first, stateExpanded));
    EXPECT_TRUE(client.hasState(app, first, stateExpandable));
    EXPECT_EQ(client.description(app, first), QStringLiteral("Hides the details"));
    EXPECT_EQ(client.name(app, first), name) << "opening changes no name";
    ASSERT_TRUE(client.doAction(app, second, 0));
    settle();
    EXPECT_FALSE(client.hasState(app, first, stateExpanded));
    EXPECT_TRUE(client.hasState(app, second, stateExpanded));
    ASSERT_TRUE(client.doAction(app, second, 0));
    settle();
    EXPECT_FALSE(client.hasState(app, second, stateExpanded));
    EXPECT_TRUE(client.hasState(app, second, stateExpandable));
}

TEST_F(EarningsAtspi, theGiftCardNameEditorIsNamedByItsHeadingWithOrWithoutASavedName) {
    if (!inside()) return runInside();
    ASSERT_TRUE(open());
    ASSERT_NO_FATAL_FAILURE(show(SidebarItem::payouts));
    auto* view = qobject_cast<PayoutsView*>(page());
    ASSERT_NE(view, nullptr);
    PayoutSettingsCard* card = view->settingsCard();
    ASSERT_NE(card, nullptr);
    ASSERT_FALSE(card->editorShown());

    // After Change.
    // A screen reader's press: Qt's button animates its click.
    ASSERT_TRUE(client.doAction(app, path(card->changeButton()), 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->editorShown(); }, 5000));
    settle();
    EXPECT_EQ(client.name(app, path(card->nameField())), QStringLiteral("Name on the gift card"));
    EXPECT_EQ(client.roleName(app, path(card->nameField())), QStringLiteral("text"));

    // With no saved name: the editor alone.
    PayoutOverview overview = *model().payouts();
    overview.recipient_name.reset();
    model().setPayouts(overview);
    settle();
    card = view->settingsCard();
    ASSERT_TRUE(card->editorShown());
    EXPECT_FALSE(card->cancelButton()->isVisible());
    EXPECT_EQ(client.name(app, path(card->nameField())), QStringLiteral("Name on the gift card"));
}

// Each state a page can be in, made on the model, then every reachable
// control of the page is asked for its name.
TEST_F(EarningsAtspi, everyControlHasANameInEveryStateOfTheEarningsPages) {
    if (!inside()) return runInside();
    ASSERT_TRUE(open());
    const Summary summary = *model().summary();
    const std::vector<Submission> submissions = model().submissions();

    struct State {
        const char* name;
        SidebarItem section;
        std::function<void()> make;
    };
    const QString failure = QStringLiteral("The service is not answering.");
    const std::vector<State> states = {
        {"dashboard with offers and submissions", SidebarItem::dashboard, [] {}},
        {"dashboard with nothing yet", SidebarItem::dashboard,
         [&] {
             Summary empty = summary;
             empty.offers.clear();
             model().setSummary(empty);
             model().setSubmissions({});
         }},
        {"dashboard loading", SidebarItem::dashboard,
         [&] {
             model().setSummary(std::nullopt);
             model().setDashboardLoading(true);
         }},
        {"dashboard failed", SidebarItem::dashboard,
         [&] {
             model().setSummary(std::nullopt);
             model().setDashboardLoading(false);
             model().setDashboardError(failure);
         }},
        {"dashboard with a failed refresh", SidebarItem::dashboard, [&] { model().setDashboardError(failure); }},
        {"submissions with a row open", SidebarItem::submissions,
         [&] {
             auto* view = qobject_cast<SubmissionsView*>(page());
             if (view && !model().submissions().empty()) view->toggle(model().submissions().front().id);
         }},
        {"submissions found by no search", SidebarItem::submissions,
         [&] {
             if (auto* view = qobject_cast<SubmissionsView*>(page())) view->setSearch(QStringLiteral("zzzz"));
         }},
        {"submissions none yet", SidebarItem::submissions, [&] { model().setSubmissions({}); }},
        {"submissions failed", SidebarItem::submissions,
         [&] {
             model().setSubmissions({});
             model().setDashboardError(failure);
         }},
        {"payouts with a saved name", SidebarItem::payouts, [] {}},
        {"payouts with the name editor open", SidebarItem::payouts,
         [&] {
             if (auto* view = qobject_cast<PayoutsView*>(page()); view && view->settingsCard())
                 view->settingsCard()->change();
         }},
        {"payouts with no name and no history", SidebarItem::payouts,
         [&] {
             PayoutOverview overview = *model().payouts();
             overview.recipient_name.reset();
             overview.history.clear();
             model().setPayouts(overview);
         }},
        {"payouts failed", SidebarItem::payouts,
         [&] {
             model().setPayouts(std::nullopt);
             model().setPayoutsError(failure);
         }},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        model().setSummary(summary);
        model().setSubmissions(submissions);
        model().setDashboardLoading(false);
        model().setDashboardError(std::nullopt);
        model().setPayoutsError(std::nullopt);
        ASSERT_NO_FATAL_FAILURE(show(state.section));
        state.make();
        settle();
        const QString at = path(page());
        EXPECT_TRUE(client.hasState(app, at, stateShowing));
        const QStringList missing = unnamed(at);
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
    }
}

}  // namespace
}  // namespace vt::test
