// Whole tasks with the keyboard alone (Tab, arrows, Space and Return): import
// a real chat export and send two of its conversations, and accept an offer
// from the tray panel. Each ends with the work done at the fake service and
// the focus on a control the user can go on from.
#include "ShellTestSupport.h"

#include "app/model/DrivenTask.h"
#include "chats/ConfirmStep.h"
#include "chats/ConversationList.h"
#include "chats/DropZone.h"
#include "chats/UploadChatsView.h"
#include "shell/MainView.h"
#include "shell/MenuBarPanel.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "support/FakeService.h"
#include "support/FakeUploads.h"
#include "theme/BrandButton.h"
#include "theme/CheckBox.h"
#include "support/RealFixtures.h"

#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// Two real exports, chosen together: three conversations between them.
const std::vector<fs::path> kChatExports = {
    test::realFixtures() / "chatgpt/openwebui-importer/gpt_example.json",
    test::realFixtures() / "chatgpt/librechat/chatgpt-tree.json"};

// Both tests check what reached the service, so they start signed in and with the fake service on.
ModelHarness::Options withService() {
    ModelHarness::Options options;
    options.service = true;
    options.signedIn = true;
    return options;
}

// Presses a key where the keyboard is, in `window`.
void press(QWidget* window, Qt::Key key) {
    // With no control focused, as in a window just opened, the key goes to the window itself, so a
    // first Tab still has somewhere to start.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, key);
    // Callers read the focus widget straight after this, so what the key set off is settled first.
    settle();
}

// Tabs on until `reached` holds for the focused control; false after `limit` presses.
bool tabTo(QWidget* window, const std::function<bool(QWidget*)>& reached, int limit = 80) {
    // The key comes before the check, so a control that already has the focus counts only once Tab
    // comes back round to it. The limit ends a walk that never meets its target.
    for (int i = 0; i < limit; ++i) {
        press(window, Qt::Key_Tab);
        // A press that leaves nothing focused is passed over, so `reached` can use its argument
        // without a null check.
        if (QWidget* focused = QApplication::focusWidget(); focused && reached(focused)) return true;
    }
    return false;
}

// Counts exact matches of method and path; each comparison adds 0 or 1.
std::size_t requestsTo(FakeService& service, const std::string& method, const std::string& path) {
    std::size_t found = 0;
    for (const auto& request : service.requests()) found += request.method == method && request.path == path;
    return found;
}

TEST(KeyboardTasks, importAChatExportAndSendTwoConversations) {
    VT_REQUIRE_REAL_FIXTURES();
    RecordingDesktop desktop;
    // The chooser's answer has to be in place before Space opens it.
    desktop.chosen = kChatExports;
    ShellRig rig{withService()};
    FakeUploads uploads(rig.harness.service());
    AppModel& model = rig.harness.model();
    // Set before the window is made, so that its page area opens on the uploads page, which the
    // cast below needs.
    model.setSection(SidebarItem::uploads);
    // Declared after the rig, so the window is destroyed first, while the model still exists.
    std::unique_ptr<MainWindow> window(rig.makeActiveWindow());
    ASSERT_NE(window, nullptr);
    auto* page = qobject_cast<UploadChatsView*>(window->rootView()->mainView()->pageArea()->page());
    ASSERT_NE(page, nullptr);
    QWidget* w = window.get();

    BrandButton* choose = page->dropZone()->chooseButton();
    ASSERT_TRUE(tabTo(w, [&](QWidget* f) { return f == choose; })) << "Tab reaches \"Choose files…\"";
    press(w, Qt::Key_Space);
    // Not reading is also true before the import has begun, so the wait asks for rows as well. If
    // it runs out, the model's error is printed.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !model.chatReading() && !model.chatRows().empty(); }))
        << model.chatError().value_or(QString()).toStdString();
    awaitFocusOn(choose);
    ASSERT_GE(model.chatRows().size(), 2u);
    EXPECT_EQ(QApplication::focusWidget(), choose) << "back where the chooser was opened from";

    QListView* list = page->conversationList()->view();
    ASSERT_TRUE(tabTo(w, [&](QWidget* f) { return f == list; })) << "Tab reaches the conversations";
    // Space marks the current row, Down moves to the next and Space marks that one too: the
    // selection goes from 0 to 1 to 2, and moving must not drop the first mark.
    press(w, Qt::Key_Space);
    press(w, Qt::Key_Down);
    press(w, Qt::Key_Space);
    EXPECT_EQ(model.chatSelection().size(), 2u);

    ConfirmStep* confirm = page->confirmStep();
    ASSERT_TRUE(tabTo(w, [&](QWidget* f) { return f == confirm->reviewedBox(); })) << "Tab reaches the review box";
    press(w, Qt::Key_Space);
    EXPECT_TRUE(model.chatReviewed());
    ASSERT_TRUE(tabTo(w, [&](QWidget* f) { return f == confirm->sendButton(); })) << "Tab reaches Send";
    EXPECT_EQ(confirm->sendButton()->text(), QStringLiteral("Send 2"));
    press(w, Qt::Key_Space);
    // This would also hold if sending had never begun; the upload count and the toast below show
    // that it ran.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !model.chatSending(); }));
    awaitFocusOn(confirm->reviewedBox());

    EXPECT_EQ(uploads.uploads().size(), 2u) << "the two conversations reached the service";
    ASSERT_TRUE(model.toast());
    EXPECT_EQ(model.toast()->message, QStringLiteral("Sent 2 conversations. They show under Submissions."));
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, confirm->reviewedBox()) << "Send is done; the focus rests beside it";
    press(w, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), nullptr) << "and Tab goes on from there";
}

TEST(KeyboardTasks, acceptAnOfferFromTheTrayPanel) {
    RecordingDesktop desktop;
    ShellRig rig{withService()};
    AppModel& model = rig.harness.model();
    ASSERT_TRUE(finishDriven(rig.harness, model.loadDashboard()));
    ASSERT_TRUE(model.summary() && !model.summary()->offers.empty());
    // A copy, so the id stays good for the request check even if accepting changes the summary.
    const std::string id = model.summary()->offers.front().trajectory_id;
    const QString acceptName = QStringLiteral("accept-") + QString::fromStdString(id);

    MenuBarPanel panel(model, rig.commands);
    panel.show();
    panel.activateWindow();
    // Qt reports a focus widget only in the active window, and the Tab walk depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    settle();
    ASSERT_TRUE(tabTo(&panel, [&](QWidget* f) { return f->objectName() == acceptName; }, 30))
        << "Tab reaches the first offer's Accept";
    press(&panel, Qt::Key_Space);
    // Nothing is being accepted before the press takes effect either, so the wait also needs the
    // toast. Its text is checked below, as a toast alone does not mean success.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return model.accepting().empty() && model.toast(); }));
    // Which control takes the focus is left open: one in the panel that is visible and enabled
    // will do.
    awaitFocus([&](QWidget* now) { return now && panel.isAncestorOf(now) && now->isVisible() && now->isEnabled(); });

    // Exactly one, so a single Space that sent the request twice would fail here.
    EXPECT_EQ(requestsTo(rig.harness.service(), "POST", "/api/extension/offers/" + id + "/accept"), 1u);
    EXPECT_TRUE(model.toast()->message.startsWith(QStringLiteral("Offer accepted."))) << model.toast()->message.toStdString();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "the focus rests on a control of the panel";
    EXPECT_TRUE(panel.isAncestorOf(focused) && focused->isVisible() && focused->isEnabled())
        << focused->objectName().toStdString();
    press(&panel, Qt::Key_Tab);
    EXPECT_TRUE(QApplication::focusWidget() && panel.isAncestorOf(QApplication::focusWidget()));
}

}  // namespace
}  // namespace vt::test
