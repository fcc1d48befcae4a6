// The earnings tasks done with the keyboard alone (Tab, arrows, Space and
// Return, and typing where a field asks for text), against the fake service
// on loopback, its answers held back so that every save takes a moment: each
// task reaches the service, and the focus ends on the control that acted or
// the nearest one of its group, never on nothing and never further down the
// page.
#include "ShellTestSupport.h"

#include "app/screens/ScreenShots.h"
#include "app/support/GatedRoute.h"
#include "app/support/ReplyGate.h"
#include "earnings/DashboardSummary.h"
#include "earnings/DashboardView.h"
#include "earnings/ListFrame.h"
#include "earnings/OfferRow.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsView.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarButton.h"
#include "theme/Appearance.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Chip.h"
#include "theme/FocusRing.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vt::test {
namespace {

// Sends key events to the focused widget of an active main window, then checks the requests that
// reached the fake service, the model's state and the widget holding the focus. A test that saves
// goes to its control by Tab, holds the reply of the coming POST with hold(), queues the answer of
// the reload, and only then presses the key, since the press starts the request. It looks at the
// focus once while the reply is held and again after the gate is open. drive() moves the model's
// work on between these points, and presentNow() with settle() brings the widgets up to date
// before the focus is read.
class EarningsKeyboard : public ::testing::Test {
protected:
    // The summary is loaded before the window is made, so the dashboard has its offers to show
    // from the start. A failed ASSERT here keeps the test body from running, so the tests use the
    // window without checking it again.
    void SetUp() override {
        ModelHarness::run(model().loadDashboard());
        ASSERT_TRUE(model().summary().has_value());
        window.reset(rig.makeActiveWindow());
        ASSERT_NE(window, nullptr);
    }
    // Runs also when an ASSERT has ended the test early, so no reply stays held while the fixture
    // is destroyed. A gate the test opened itself is opened a second time here.
    void TearDown() override {
        for (const auto& gate : gates) gate->open();
    }

    AppModel& model() { return rig.harness.model(); }
    FakeService& service() { return rig.harness.service(); }
    QWidget* page() { return window->rootView()->mainView()->pageArea()->page(); }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Text for failure messages: the class name and the accessible name in quotes. No widget gives
    // "nothing", and a widget without an accessible interface gives empty quotes, so it can be
    // called on whatever has the focus.
    static QString describe(QWidget* w) {
        if (!w) return QStringLiteral("nothing");
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") +
               (a ? a->text(QAccessible::Name) : QString()) + QStringLiteral("\"");
    }

    // Runs the model's work (and its clock) until `done`.
    bool drive(const std::function<bool()>& done) {
        // The condition is tested after settle() and before the clock moves, so time goes no
        // further than needed. The clock advances in steps of 10 ms, and only when something waits
        // on it.
        return ModelHarness::waitUntil([&] {
            settle();
            if (done()) return true;
            if (rig.harness.clock().waiting() > 0) rig.harness.clock().advance(std::chrono::milliseconds(10));
            return false;
        });
    }

    // Presses `key` where the keyboard is; returns where the focus is then.
    QWidget* press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // With no focused widget the key goes to the window itself, so the first Tab has a target.
        // The focus is read again after settle() because the key may have moved it, and the result
        // is null when nothing has it.
        QWidget* target = focused() ? focused() : window.get();
        QTest::keyClick(target, key, modifiers);
        settle();
        return focused();
    }

    // Tabs forward until the focus is on a control that `wanted` accepts.
    bool tabTo(const std::function<bool(QWidget*)>& wanted) {
        // Tab is pressed before the first look, so a control that already has the focus is not
        // accepted until Tab comes round to it again. The limit of 120 ends the search when no
        // control matches.
        for (int i = 0; i < 120; ++i)
            if (QWidget* at = press(Qt::Key_Tab); at && wanted(at)) return true;
        return false;
    }
    static std::function<bool(QWidget*)> buttonNamed(const QString& text) {
        // The text is captured by copy because the returned function outlives this call. The match
        // is exact, and tabTo() stops at the first such button in Tab order.
        return [text](QWidget* w) {
            auto* button = qobject_cast<QAbstractButton*>(w);
            return button && button->text() == text;
        };
    }

    // Goes to a page the way a keyboard user does: to its sidebar item, Space.
    void openPage(SidebarItem item) {
        // An ASSERT that fails in this helper leaves only the helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        SidebarButton* entry = window->rootView()->mainView()->sidebar()->button(item);
        ASSERT_TRUE(tabTo([entry](QWidget* w) { return w == entry; }));
        press(Qt::Key_Space);
        ASSERT_EQ(model().section(), item);
        // The payouts page must also have its data, because not loading is equally true before a
        // load has begun. Other pages only need no payouts load to be running.
        ASSERT_TRUE(drive([&] { return !model().payoutsLoading() && (item != SidebarItem::payouts || model().payouts()); }));
        // The offscreen platform lets the window go inactive while the page loads.
        QWidget* at = focused();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
        // Activating the window again must not move the focus. If nothing had it before, any
        // result is accepted.
        ASSERT_TRUE(focused() == at || !at) << describe(focused()).toStdString();
    }

    // Holds the replies of one endpoint until the test opens the gate.
    std::shared_ptr<ReplyGate> hold(const std::string& method, const std::string& path, const std::string& body) {
        // The gate is also kept in the fixture so that TearDown can open it. The answer ignores
        // the handler's argument, so repeated requests get the same body.
        auto gate = std::make_shared<ReplyGate>();
        gatedRoute(rig.harness, method, path, gate, [body](int) { return FakeReply::ok(body); });
        gates.push_back(gate);
        return gate;
    }

    std::string bodyOf(const std::string& method, const std::string& path) {
        // Gives the first matching request, not the latest. An empty result means that none was
        // sent or that its body was empty.
        for (const auto& request : service().requests())
            if (request.method == method && request.path == path) return request.body;
        return {};
    }

    // Members are destroyed in reverse order: the window goes before the rig whose model it shows,
    // and the desktop goes last.
    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.service = true, .signedIn = true}};
    std::unique_ptr<MainWindow> window;
    std::vector<std::shared_ptr<ReplyGate>> gates;
};

// Answer of the reload after the threshold is saved: 5000 cents is the $50 chip, with the
// recipient left as Ada Lovelace.
const char* const kPayoutsAt5000 = R"({"threshold_cents": 5000, "thresholds_cents": [1000, 2500, 5000],
  "recipient_name": "Ada Lovelace", "redeemable_cents": 1250, "owed_cents": 0, "referral_credit_cents": 0,
  "retry_cents": 0, "can_redeem": true, "test_account": false, "history": []})";

// Answer of the reload after the name is saved: only the recipient is new, and the threshold stays
// at 2500 cents, which is $25.
const char* const kPayoutsForGrace = R"({"threshold_cents": 2500, "thresholds_cents": [1000, 2500, 5000],
  "recipient_name": "Grace Hopper", "redeemable_cents": 1250, "owed_cents": 0, "referral_credit_cents": 0,
  "retry_cents": 0, "can_redeem": true, "test_account": false, "history": []})";

// Answer of the reload after t_2 is accepted: t_1 is the only offer left, so the row of t_2 has to
// go.
const char* const kSummaryWithoutT2 = R"({"balance_cents": 1370, "paid_cents": 4000, "threshold_cents": 2500,
  "in_review_cents": 300, "in_review_count": 2,
  "offers": [{"trajectory_id": "t_1", "source": "codex", "title": "Refactor parser", "offered_cents": 450,
     "payout_cents": 500, "respond_by": "2026-12-20T00:00:00Z", "on_hold": false}]})";

TEST_F(EarningsKeyboard, changeTheThreshold) {
    ASSERT_NO_FATAL_FAILURE(openPage(SidebarItem::payouts));
    auto* view = qobject_cast<PayoutsView*>(page());
    ASSERT_NE(view, nullptr);
    // The chips are one Tab stop, on the checked threshold; Right chooses the next.
    ASSERT_TRUE(tabTo([](QWidget* w) { return qobject_cast<Chip*>(w); }));
    // The cast cannot give null, since tabTo() has just stopped on a Chip. One Right from $25 goes
    // to $50, the next of the thresholds 1000, 2500 and 5000 cents.
    auto* current = qobject_cast<Chip*>(focused());
    EXPECT_EQ(current->text(), QStringLiteral("$25"));
    EXPECT_TRUE(current->selected());
    Chip* chip = nullptr;
    for (Chip* each : view->settingsCard()->chips())
        if (each->text() == QStringLiteral("$50")) chip = each;
    ASSERT_NE(chip, nullptr);
    EXPECT_FALSE(chip->selected());

    auto gate = hold("POST", "/api/desktop/payouts/threshold", R"({"saved": true})");
    service().queueReply("GET", "/api/desktop/payouts", FakeReply::ok(kPayoutsAt5000));
    press(Qt::Key_Right);
    // One arrival means the POST is at the gate and unanswered, so the checks below run in the
    // middle of the save, however fast the machine is.
    ASSERT_TRUE(drive([&] { return gate->arrived() == 1; }));
    view->presentNow();
    settle();
    ASSERT_TRUE(model().savingPayoutSettings());
    EXPECT_EQ(focused(), chip) << "while saving the focus waits on the chip, not " << describe(focused()).toStdString();
    // Qt takes the focus away from a widget that is really disabled. The waiting chip keeps the
    // focus, so its disabled state is checked through accessibility, while isEnabled() is asked of
    // the other chips further down.
    QAccessibleInterface* chipAccess = QAccessible::queryAccessibleInterface(chip);
    EXPECT_TRUE(chipAccess->state().disabled) << "it cannot be used meanwhile";
    EXPECT_TRUE(chipAccess->actionInterface()->actionNames().isEmpty());
    // For review: the chip waiting under the keyboard's ring, the others disabled.
    for (const bool dark : {false, true}) {
        Appearance::instance().setScheme(dark ? Appearance::Scheme::Dark : Appearance::Scheme::Light);
        settle();
        view->settingsCard()->grab().save(screensDir() +
                                          QStringLiteral("/payouts-threshold-waiting-%1.png").arg(dark ? "dark" : "light"));
    }
    // The appearance is shared by the whole program, so it is set back to Light for what runs
    // next. The focus is checked again because restyling must not move it.
    Appearance::instance().setScheme(Appearance::Scheme::Light);
    settle();
    ASSERT_EQ(focused(), chip);
    // Pressed while the first save is still held. A second POST would show in the count taken
    // after the gate opens.
    press(Qt::Key_Space);
    for (Chip* other : view->settingsCard()->chips()) {
        if (other != chip) {
            EXPECT_FALSE(other->isEnabled());
        }
    }

    gate->open();
    ASSERT_TRUE(drive([&] { return !model().savingPayoutSettings(); }));
    view->presentNow();
    settle();
    int posts = 0;
    for (const auto& request : service().requests()) posts += request.path == "/api/desktop/payouts/threshold" ? 1 : 0;
    EXPECT_EQ(posts, 1) << "Space on a waiting chip sends nothing more";
    EXPECT_NE(bodyOf("POST", "/api/desktop/payouts/threshold").find(R"("threshold_cents":5000)"), std::string::npos);
    // This value comes from the queued GET, so it shows that the page was reloaded after the save,
    // not just that the POST was answered.
    ASSERT_EQ(model().payouts()->threshold_cents, 5000);

    QWidget* now = focused();
    // The focused chip is looked up afresh and judged by its text and state, so the test does not
    // demand the same Chip object after the reload.
    auto* standing = qobject_cast<Chip*>(now);
    ASSERT_NE(standing, nullptr) << "the focus is on " << describe(now).toStdString();
    EXPECT_EQ(standing->text(), QStringLiteral("$50"));
    EXPECT_TRUE(standing->selected());
    EXPECT_TRUE(standing->isEnabled());
    EXPECT_FALSE(standing->waiting());
    EXPECT_TRUE(FocusRing::shows(standing));
    EXPECT_TRUE(view->settingsCard()->isAncestorOf(standing));

    // The next Tab leaves the chips for what follows them, not the top of the page.
    QWidget* next = press(Qt::Key_Tab);
    // If the focus had been lost during the save, Tab could start over at the top of the page,
    // where the refresh button is.
    EXPECT_NE(next, static_cast<QWidget*>(view->refreshButton()));
    EXPECT_FALSE(view->settingsCard()->isAncestorOf(next)) << describe(next).toStdString();
}

TEST_F(EarningsKeyboard, changeThePayoutName) {
    ASSERT_NO_FATAL_FAILURE(openPage(SidebarItem::payouts));
    auto* view = qobject_cast<PayoutsView*>(page());
    ASSERT_NE(view, nullptr);
    PayoutSettingsCard* card = view->settingsCard();
    ASSERT_TRUE(tabTo(buttonNamed(QStringLiteral("Change"))));
    press(Qt::Key_Space);
    ASSERT_TRUE(card->editorShown());
    ASSERT_EQ(focused(), card->nameField());
    // Rub out the saved name and type the new one.
    for (qsizetype i = card->nameField()->text().size(); i > 0; --i) QTest::keyClick(card->nameField(), Qt::Key_Backspace);
    QTest::keyClicks(card->nameField(), QStringLiteral("Grace Hopper"));
    settle();
    ASSERT_EQ(card->nameField()->text(), QStringLiteral("Grace Hopper"));

    auto gate = hold("POST", "/api/desktop/payouts/recipient", R"({"saved": true})");
    service().queueReply("GET", "/api/desktop/payouts", FakeReply::ok(kPayoutsForGrace));
    // press() returns the widget focused after the key, so this line also checks that Save is the
    // Tab stop right after the field.
    ASSERT_EQ(press(Qt::Key_Tab), static_cast<QWidget*>(card->saveButton()));
    press(Qt::Key_Space);
    ASSERT_TRUE(drive([&] { return gate->arrived() == 1; }));
    view->presentNow();
    settle();
    // Space was pressed on Save, so the focus has gone back one stop to the field by now.
    EXPECT_EQ(focused(), card->nameField()) << "while saving the focus waits in the field";
    gate->open();
    // Both conditions are needed: the editor may still be shown for a moment when the save flag
    // clears, and Change is looked at only once the editor is closed.
    ASSERT_TRUE(drive([&] { return !model().savingPayoutSettings() && !card->editorShown(); }));
    view->presentNow();
    settle();

    EXPECT_NE(bodyOf("POST", "/api/desktop/payouts/recipient").find(R"("name":"Grace Hopper")"), std::string::npos);
    EXPECT_EQ(card->savedName()->text(), QStringLiteral("Grace Hopper"));
    EXPECT_EQ(focused(), card->changeButton()) << describe(focused()).toStdString();
    EXPECT_TRUE(FocusRing::shows(card->changeButton()));
}

// Escape in the name editor cancels the edit, as Cancel does, wherever in
// the editor it is pressed: nothing is sent, the saved name stays, and the
// focus goes back to Change, which opened the editor.
TEST_F(EarningsKeyboard, escapeCancelsThePayoutNameEdit) {
    ASSERT_NO_FATAL_FAILURE(openPage(SidebarItem::payouts));
    auto* view = qobject_cast<PayoutsView*>(page());
    ASSERT_NE(view, nullptr);
    PayoutSettingsCard* card = view->settingsCard();
    const QString saved = card->savedName()->text();
    // An empty saved name would make the later comparisons prove little.
    ASSERT_FALSE(saved.isEmpty());
    // For review: the card in both appearances.
    const auto review = [&](const QString& name) {
        for (const bool dark : {false, true}) {
            Appearance::instance().setScheme(dark ? Appearance::Scheme::Dark : Appearance::Scheme::Light);
            settle();
            card->grab().save(screensDir() + QStringLiteral("/%1-%2.png").arg(name, dark ? "dark" : "light"));
        }
        Appearance::instance().setScheme(Appearance::Scheme::Light);
        settle();
    };
    const struct {
        const char* where;
        int tabs;  // from the name field
    } cases[] = {{"the name field", 0}, {"Save", 1}, {"Cancel", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // After the first round the focus is already on Change, and tabTo() would press Tab and
        // move off it first.
        if (focused() != card->changeButton()) {
            ASSERT_TRUE(tabTo(buttonNamed(QStringLiteral("Change"))));
        }
        press(Qt::Key_Space);
        ASSERT_TRUE(card->editorShown());
        ASSERT_EQ(focused(), card->nameField());
        // Added to the saved name, so that an edit wrongly kept would differ from it, as "Ada
        // Lovelace Byron" differs from "Ada Lovelace".
        QTest::keyClicks(card->nameField(), QStringLiteral(" Byron"));
        settle();
        for (int i = 0; i < c.tabs; ++i) press(Qt::Key_Tab);
        ASSERT_TRUE(card->isAncestorOf(focused())) << describe(focused()).toStdString();
        if (c.tabs == 0) review(QStringLiteral("payouts-name-editing"));
        press(Qt::Key_Escape);
        EXPECT_FALSE(card->editorShown());
        EXPECT_EQ(card->savedName()->text(), saved);
        EXPECT_EQ(focused(), card->changeButton()) << describe(focused()).toStdString();
        EXPECT_TRUE(FocusRing::shows(card->changeButton()));
    }
    review(QStringLiteral("payouts-name-escaped"));
    // Opened again, the editor holds the saved name, not the one typed.
    ASSERT_EQ(focused(), card->changeButton());
    press(Qt::Key_Space);
    EXPECT_EQ(card->nameField()->text(), saved);
    // Covers all the rounds above, since the service keeps its requests for the whole test.
    EXPECT_EQ(bodyOf("POST", "/api/desktop/payouts/recipient"), std::string()) << "nothing was sent";
}

TEST_F(EarningsKeyboard, acceptAnOfferOnTheDashboard) {
    ASSERT_EQ(model().section(), SidebarItem::dashboard);
    auto* view = qobject_cast<DashboardView*>(page());
    ASSERT_NE(view, nullptr);
    // The rows are taken by id below and used without a null check, so the list must have been
    // filled first.
    ASSERT_TRUE(drive([&] { return view->summary() && view->summary()->offerList()->row("t_2"); }));
    ListFrame* offers = view->summary()->offerList();
    auto* first = static_cast<OfferRow*>(offers->row("t_1"));
    auto* second = static_cast<OfferRow*>(offers->row("t_2"));
    // This button is compared by address after the reload too, so the row of t_1 has to survive
    // the refresh as the same object. The button of t_2 is not touched once its row may be gone.
    BrandButton* keep = first->acceptButton();
    BrandButton* accept = second->acceptButton();
    ASSERT_TRUE(tabTo([accept](QWidget* w) { return w == accept; }));

    auto gate = hold("POST", "/api/extension/offers/t_2/accept", R"({"accepted": true})");
    service().queueReply("GET", "/api/extension/summary", FakeReply::ok(kSummaryWithoutT2));
    press(Qt::Key_Space);
    ASSERT_TRUE(drive([&] { return gate->arrived() == 1; }));
    view->presentNow();
    settle();
    // Unlike a waiting chip, this button is really disabled and cannot hold the focus, which
    // therefore moves to Accept of t_1.
    ASSERT_FALSE(accept->isEnabled()) << "busy while the offer is accepted";
    EXPECT_EQ(focused(), static_cast<QWidget*>(keep))
        << "the nearest control of the offers, not " << describe(focused()).toStdString();

    gate->open();
    // The accept can be finished in the model before the list drops the row, so both are awaited.
    ASSERT_TRUE(drive([&] { return model().accepting().empty() && !offers->row("t_2"); }));
    view->presentNow();
    settle();
    int accepts = 0;
    for (const auto& request : service().requests()) accepts += request.path == "/api/extension/offers/t_2/accept" ? 1 : 0;
    // The focus moved to another Accept while the key was being handled. This count and the
    // remaining t_1 show that one Space accepted one offer.
    EXPECT_EQ(accepts, 1);
    ASSERT_EQ(model().summary()->offers.size(), 1u);
    EXPECT_EQ(model().summary()->offers.front().trajectory_id, "t_1");
    EXPECT_EQ(focused(), static_cast<QWidget*>(keep)) << describe(focused()).toStdString();
    EXPECT_TRUE(FocusRing::shows(keep));
}

}  // namespace
}  // namespace vt::test
