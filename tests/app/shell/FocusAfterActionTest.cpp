// Where the keyboard focus rests after an action: on the control that acted,
// or, when that control is disabled or gone, on the nearest control of its
// group; never on nothing. The chats page's Send pressed with Space, Accept
// in the tray panel, the file chooser closing (a real dialog over the
// window), and Return on a sidebar page tab.
#include "ShellTestSupport.h"

#include "app/model/DrivenTask.h"
#include "app/support/ModelSeed.h"
#include "app/support/ReplyGate.h"
#include "chats/ConfirmStep.h"
#include "chats/DropZone.h"
#include "chats/UploadChatsView.h"
#include "shell/MainView.h"
#include "shell/MenuBarPanel.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarButton.h"
#include "support/FakeReply.h"
#include "support/FakeService.h"
#include "support/FakeUploads.h"
#include "theme/BrandButton.h"
#include "theme/CheckBox.h"
#include "theme/FocusRing.h"
#include "support/RealFixtures.h"

#include <QDialog>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// Puts the focus on a control as the keyboard would, sends it a key and waits for the focus to
// come to rest before judging it. open() has to succeed before a test uses the window, the model
// or the rig. What makes the focus move differs: a button that turns busy, a dialog that takes the
// activation, or a page that is switched. The tests therefore look both during the action, where
// it lasts, and after it.
const fs::path kChatExport = test::realFixtures() / "chatgpt/librechat/chatgpt-tree.json";

ModelHarness::Options withService() {
    ModelHarness::Options options;
    options.service = true;
    options.signedIn = true;
    return options;
}

// The file chooser as the desktop shows it: a dialog of its own over the
// window, which takes the focus while it is open and answers when it closes.
class DialogDesktop final : public DesktopIntegration {
public:
    // Registers itself for as long as it lives, so there can be one at a time. The test keeps it
    // as a local, so it is unregistered before the fixture is torn down.
    DialogDesktop() { DesktopIntegration::setInstance(this); }
    ~DialogDesktop() override { DesktopIntegration::setInstance(nullptr); }
    bool openWebLink(const QString&) override { return true; }
    void showInFolder(const std::vector<fs::path>&) override {}
    void copyText(const QString&) override {}
    void chooseFiles(QWidget* parent, const QString&, const QStringList&,
                     std::function<void(std::vector<fs::path>)> done) override {
        dialog = new QDialog(parent);
        // Closing deletes the dialog, and the QPointer then turns null by itself, which is how the
        // test sees that it is gone.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->resize(300, 200);
        auto* inside = new BrandButton(QStringLiteral("Open"), BrandButton::Kind::Primary, dialog);
        inside->setFocus();
        // The list is read when the dialog finishes, not when it opens. Any result but Accepted
        // answers with an empty list, which stands for a cancelled choice.
        QObject::connect(dialog, &QDialog::finished, dialog, [this, done](int result) {
            done(result == QDialog::Accepted ? chosen : std::vector<fs::path>{});
        });
        // Returns at once, unlike exec(), so the test can go on and send keys to the open dialog.
        dialog->open();
    }
    std::vector<fs::path> chosen;
    QPointer<QDialog> dialog;
};

class FocusAfterAction : public MainWindowTest {
protected:
    UploadChatsView* chats() {
        // Null when another page is shown, so it is meant for tests that opened the uploads page.
        return qobject_cast<UploadChatsView*>(window->rootView()->mainView()->pageArea()->page());
    }
};

TEST_F(FocusAfterAction, sendPressedWithSpaceLeavesTheFocusOnTheReviewBoxBesideIt) {
    ASSERT_NO_FATAL_FAILURE(open(withService(), SidebarItem::uploads));
    FakeUploads uploads(rig->harness.service());
    model().setChatRows(seed::chatRows(3));
    // Only the first of three rows is ticked, hence the label "Send 1" checked below.
    model().toggleChat(model().chatRows()[0]);
    model().setChatReviewed(true);
    settle();
    ConfirmStep* confirm = chats()->confirmStep();
    ASSERT_EQ(confirm->sendButton()->text(), QStringLiteral("Send 1"));
    ASSERT_NO_FATAL_FAILURE(focusByKeyboard(confirm->sendButton()));

    QTest::keyClick(confirm->sendButton(), Qt::Key_Space);
    awaitKeyboardFocusOn(confirm->reviewedBox());
    // Nothing holds this send back, so it may already be over when the focus has arrived. Either a
    // running send or a recorded upload proves that it started.
    ASSERT_TRUE(model().chatSending() || !uploads.uploads().empty()) << "the send started";
    EXPECT_EQ(QApplication::focusWidget(), confirm->reviewedBox()) << "the nearest control of the confirm step";
    EXPECT_TRUE(FocusRing::shows(confirm->reviewedBox())) << "a keyboard focus keeps its ring";

    // The end of the send changes the confirm step once more, so the focus is checked a second
    // time.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !model().chatSending(); }));
    awaitFocusOn(confirm->reviewedBox());
    EXPECT_EQ(uploads.uploads().size(), 1u);
    EXPECT_FALSE(confirm->sendButton()->isEnabled()) << "nothing is left ticked";
    EXPECT_EQ(QApplication::focusWidget(), confirm->reviewedBox());
}

TEST_F(FocusAfterAction, acceptInTheTrayPanelMovesTheFocusToTheNextOfferWhileItsOwnIsBusy) {
    ASSERT_NO_FATAL_FAILURE(open(withService(), SidebarItem::dashboard));
    ASSERT_TRUE(finishDriven(rig->harness, model().loadDashboard()));
    ASSERT_TRUE(model().summary());
    // With a single offer there would be no neighbour for the focus to move to.
    ASSERT_GE(model().summary()->offers.size(), 2u);
    const std::string first = model().summary()->offers[0].trajectory_id;
    const std::string second = model().summary()->offers[1].trajectory_id;
    auto gate = std::make_shared<ReplyGate>();
    // The handler owns a share of the gate and answers only once it has passed it, which keeps the
    // first offer busy for the checks in between.
    rig->harness.service().route("POST", "/api/extension/offers/" + first + "/accept",
                                 [gate](const RecordedRequest&, const std::vector<std::string>&) {
                                     gate->pass();
                                     return FakeReply::ok(R"({"accepted": true})");
                                 });
    // Opens the gate on every way out, a failed ASSERT included. It is declared before the panel
    // and so destroyed after it.
    struct OpenAtEnd {
        std::shared_ptr<ReplyGate> gate;
        ~OpenAtEnd() { gate->open(); }
    } openAtEnd{gate};

    MenuBarPanel panel(model(), rig->commands);
    panel.show();
    panel.activateWindow();
    // The panel is a window of its own, and the application's focus widget is found in the active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    settle();
    // Looks the button up by object name on each call, as "accept-" followed by the offer's id, so
    // no pointer is kept across a refresh of the panel.
    const auto acceptOf = [&](const std::string& id) {
        return panel.findChild<BrandButton*>(QStringLiteral("accept-") + QString::fromStdString(id));
    };
    ASSERT_NE(acceptOf(first), nullptr);
    ASSERT_NO_FATAL_FAILURE(focusByKeyboard(acceptOf(first)));

    QTest::keyClick(acceptOf(first), Qt::Key_Space);
    awaitFocus([&](QWidget* now) { return now && now->objectName().toStdString() == "accept-" + second; });
    ASSERT_TRUE(model().accepting().count(first));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "the focus stays in the panel";
    EXPECT_EQ(focused->objectName().toStdString(), "accept-" + second) << "the next offer's Accept";
    EXPECT_TRUE(focused->isVisible() && focused->isEnabled());

    gate->open();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return model().accepting().empty() && model().toast(); }));
    // Which offers remain depends on the reload, so any visible, enabled control of the panel will
    // do here.
    awaitFocus([&](QWidget* now) { return now && panel.isAncestorOf(now) && now->isVisible() && now->isEnabled(); });
    focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(panel.isAncestorOf(focused) && focused->isVisible() && focused->isEnabled());
}

TEST_F(FocusAfterAction, closingTheFileChooserGivesTheFocusBackToChooseFiles) {
    VT_REQUIRE_REAL_FIXTURES();
    DialogDesktop desktop;
    ASSERT_NO_FATAL_FAILURE(open(withService(), SidebarItem::uploads));
    BrandButton* choose = chats()->dropZone()->chooseButton();
    // Cancelled, then a file chosen and read: each time the focus comes back.
    for (const bool pick : {false, true}) {
        SCOPED_TRACE(pick ? "chosen" : "cancelled");
        desktop.chosen = pick ? std::vector<fs::path>{kChatExport} : std::vector<fs::path>{};
        ASSERT_NO_FATAL_FAILURE(focusByKeyboard(choose));
        QTest::keyClick(choose, Qt::Key_Space);
        // The chooser is opened while the key is handled, so the dialog is there without waiting.
        ASSERT_NE(desktop.dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(desktop.dialog));
        // Accepting hands over the chosen file, while Escape rejects the dialog and gives the
        // empty list.
        if (pick)
            desktop.dialog->accept();
        else
            QTest::keyClick(desktop.dialog, Qt::Key_Escape);
        // The desktop gives the window back its activation once the dialog is gone.
        settle();
        ASSERT_EQ(desktop.dialog, nullptr);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // A chosen file is read after the dialog has closed, and the focus is judged only when
        // that is done. After a cancel there is nothing to wait for.
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !model().chatReading(); }));
        awaitKeyboardFocusOn(choose);
        EXPECT_EQ(QApplication::focusWidget(), choose);
        EXPECT_TRUE(FocusRing::shows(choose));
    }
    // Shows that the second round really read the file. Otherwise the model's error is printed.
    EXPECT_FALSE(model().chatRows().empty()) << model().chatError().value_or(QString()).toStdString();
}

TEST_F(FocusAfterAction, returnOnASidebarTabSwitchesThePageAndKeepsTheFocusThere) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true}, SidebarItem::dashboard));
    // The dashboard is open at the start and so comes last, which makes every case a real change
    // of page. Sources is opened with the keypad's Enter, which Qt reports as Key_Enter with the
    // keypad modifier, not as Key_Return.
    const struct {
        SidebarItem item;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {SidebarItem::sessions, Qt::Key_Return, Qt::NoModifier},
        {SidebarItem::submissions, Qt::Key_Return, Qt::NoModifier},
        {SidebarItem::sources, Qt::Key_Enter, Qt::KeypadModifier},
        {SidebarItem::dashboard, Qt::Key_Return, Qt::NoModifier},
    };
    for (const auto& c : cases) {
        SidebarButton* tab = nullptr;
        for (SidebarButton* button : window->rootView()->mainView()->sidebar()->buttons())
            if (button->item() == c.item) tab = button;
        ASSERT_NE(tab, nullptr);
        ASSERT_NO_FATAL_FAILURE(focusByKeyboard(tab));
        QTest::keyClick(tab, c.key, c.modifiers);
        // The page has been replaced by now, but the tab belongs to the sidebar and must keep the
        // focus.
        awaitFocusOn(tab);
        EXPECT_EQ(model().section(), c.item) << tab->text().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), tab) << tab->text().toStdString();
    }
}

}  // namespace
}  // namespace vt::test
