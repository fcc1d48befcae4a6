// The application as a screen reader on Linux meets it (see AtspiClient.h).
// The tray panel, a popup, is among the application's windows and its
// balance reads; a chat row's action ticks it ("Send 1") and its state says
// so; rows have names.
#include "AtspiClient.h"
#include "ShellTestSupport.h"

#include "app/model/DrivenTask.h"
#include "app/support/ModelSeed.h"
#include "chats/ConfirmStep.h"
#include "chats/ConversationList.h"
#include "chats/UploadChatsView.h"
#include "earnings/SubmissionEntry.h"
#include "shell/MenuBarStrings.h"
#include "shell/MainView.h"
#include "shell/MenuBarPanel.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "theme/BrandButton.h"
#include "theme/HoverRow.h"

#include <QAccessible>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace vt::test {
namespace {

using namespace atspi;

TEST(Atspi, aScreenReaderReadsTheTrayPanelAndTicksAChatRow) {
    if (!inside()) return runInside();
    Client client;
    ASSERT_NO_FATAL_FAILURE(switchOn(client));

    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.demo = true, .demoState = std::string("normal")}};
    AppModel& model = rig.harness.model();
    ASSERT_TRUE(finishDriven(rig.harness, model.loadDashboard()));
    model.setChatRows(seed::chatRows(3));
    model.setSection(SidebarItem::uploads);
    std::unique_ptr<MainWindow> window(rig.makeWindow());
    window->resize(MainWindow::defaultSize);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();

    const QString app = client.application();
    ASSERT_FALSE(app.isEmpty()) << "the application registered with the AT-SPI registry";

    // The tray panel, shown as the tray shows it, long after the model started.
    ASSERT_TRUE(rig.startModelAtRest());
    auto* panel = new MenuBarPanel(model, rig.commands);
    panel->setWindowFlag(Qt::Popup);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    settle();
    const QString panelPath = pathOf(QAccessible::queryAccessibleInterface(panel));
    bool listed = false;
    for (const auto& [service, path] : client.children(app, rootPath)) listed = listed || path == panelPath;
    EXPECT_TRUE(listed) << "the panel is a child of the application's root";
    EXPECT_EQ(client.name(app, panelPath), MenuBarStrings::panelName);
    QStringList read;
    std::function<void(const QString&, int)> walk = [&](const QString& path, int depth) {
        if (depth > 30) return;
        read << client.name(app, path);
        for (const auto& [service, child] : client.children(app, path)) walk(child, depth + 1);
    };
    walk(panelPath, 0);
    const QString all = read.join(QStringLiteral(" | "));
    for (const char* expected : {"Balance", "In review", "Paid so far", "Offers waiting"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << " in " << all.toStdString();
    panel->close();
    settle();

    // A chat row: its action ticks it as a click does, and says so.
    auto* view = qobject_cast<UploadChatsView*>(window->rootView()->mainView()->pageArea()->page());
    ASSERT_NE(view, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view->conversationList()->view());
    ASSERT_EQ(list->childCount(), 3);
    const QString rowPath = pathOf(list->child(0));
    EXPECT_TRUE(client.name(app, rowPath).startsWith(QStringLiteral("Conversation 1")));
    EXPECT_FALSE(client.hasState(app, rowPath, stateChecked));
    EXPECT_EQ(view->confirmStep()->sendButton()->text(), QStringLiteral("Send"));
    ASSERT_TRUE(client.doAction(app, rowPath, 0));
    settle();
    EXPECT_EQ(view->confirmStep()->sendButton()->text(), QStringLiteral("Send 1"));
    EXPECT_TRUE(client.hasState(app, rowPath, stateChecked));
    EXPECT_TRUE(client.hasState(app, rowPath, stateSelected));
    ASSERT_TRUE(client.doAction(app, rowPath, 0));
    settle();
    EXPECT_EQ(view->confirmStep()->sendButton()->text(), QStringLiteral("Send"));
    EXPECT_FALSE(client.hasState(app, rowPath, stateChecked));

    // A submission row has a name, not only its hint.
    model.setSection(SidebarItem::submissions);
    settle();
    auto* entry = window->findChild<SubmissionEntry*>();
    ASSERT_NE(entry, nullptr);
    const QString submission = client.name(app, pathOf(QAccessible::queryAccessibleInterface(entry->hoverRow())));
    EXPECT_FALSE(submission.isEmpty());
    EXPECT_TRUE(submission.contains(QAccessible::queryAccessibleInterface(entry->hoverRow())->text(QAccessible::Name)));
}

}  // namespace
}  // namespace vt::test
