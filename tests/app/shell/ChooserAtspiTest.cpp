// The real file chooser on a real X server (no window manager, as under
// Xvfb), with a screen reader's client on the accessibility bus: a ZIP's
// path typed into the chooser and taken with Return while the name's
// completer is open, after a row was selected on Sessions. The window must
// come back active on the bus, with "Choose files…" focused. (Tab after it
// is the offscreen keyboard test's.)
#include "AtspiClient.h"
#include "ShellTestSupport.h"

#include "app/support/ModelSeed.h"
#include "chats/DropZone.h"
#include "chats/UploadChatsView.h"
#include "sessions/SessionsTableModel.h"
#include "sessions/SessionsView.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "theme/BrandButton.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>


namespace vt::test {
namespace {

using namespace atspi;
namespace fs = std::filesystem;

constexpr int stateActive = 1;    // ATSPI_STATE_ACTIVE
constexpr int stateFocused = 12;  // ATSPI_STATE_FOCUSED

TEST(ChooserAtspi, aZipTakenFromTheCompleterGivesTheWindowBackItsFocus) {
    VT_REQUIRE_REAL_FIXTURES();
    if (!inside()) return runInside();
    Client client;
    ASSERT_NO_FATAL_FAILURE(switchOn(client));
    // Listening, as a screen reader does: the bridge then sends these events.
    for (const char* event : {"object:state-changed:focused", "object:state-changed:active", "window:activate",
                              "window:deactivate", "focus:"})
        ASSERT_TRUE(client.registerEvent(QString::fromLatin1(event)));

    ModelHarness::Options options;
    options.service = true;
    options.signedIn = true;
    ShellRig rig{std::move(options)};
    AppModel& model = rig.harness.model();
    model.setRows(seed::rowsInEveryState(rig.harness.home() / ".claude"));
    model.setSection(SidebarItem::sessions);
    std::unique_ptr<MainWindow> window(rig.makeActiveWindow());
    ASSERT_NE(window, nullptr);
    const QString app = client.application();
    ASSERT_FALSE(app.isEmpty());
    const QString frame = pathOf(QAccessible::queryAccessibleInterface(window.get()));
    const auto page = [&] { return window->rootView()->mainView()->pageArea()->page(); };

    const fs::path zip = rig.harness.home() / "Downloads/chatgpt-export.zip";
    writeChatGptExport(zip);

    // Twice in a row.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        model.setSection(SidebarItem::sessions);
        settle();
        auto* sessions = qobject_cast<SessionsView*>(page());
        ASSERT_NE(sessions, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sessions->table()->model()->rowCount() > 0; }, 30000));
        sessions->table()->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(keyClickArrived(sessions->table(), Qt::Key_Down));
        settle();
        ASSERT_FALSE(model.sessionSelection().empty()) << "a row chosen by the keys";
        QTest::keyClick(window->windowHandle(), Qt::Key_3, Qt::ControlModifier);
        settle();
        auto* chats = qobject_cast<UploadChatsView*>(page());
        ASSERT_NE(chats, nullptr);
        if (model.chatPlatform() != "chatgpt") model.setChatPlatform("chatgpt");
        settle();
        BrandButton* choose = chats->dropZone()->chooseButton();
        choose->setFocus(Qt::TabFocusReason);
        settle();
        QTest::keyClick(choose, Qt::Key_Space);
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QFileDialog*>(top); found && found->isVisible()) dialog = found;
            return dialog != nullptr;
        }, 10000));
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QString::fromStdString(zip.string()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return name->completer() && name->completer()->popup()->isVisible(); }, 10000));
        QTest::keyClick(name->completer()->popup(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.chatReading() && !model.chatRows().empty(); }, 30000));
        // The window system's answers arrive in their own time.
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.hasState(app, frame, stateActive); }, 30000))
            << "the frame is active on the bus";
        awaitFocus([&](QWidget* now) { return window->isActiveWindow() && now == choose; });
        EXPECT_TRUE(window->isActiveWindow());
        EXPECT_EQ(QApplication::focusWidget(), choose);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return client.hasState(app, pathOf(QAccessible::queryAccessibleInterface(choose)), stateFocused); }, 30000))
            << "\"Choose files…\" is focused on the bus";
        model.clearChatExport();
        settle();
    }
}

}  // namespace
}  // namespace vt::test
