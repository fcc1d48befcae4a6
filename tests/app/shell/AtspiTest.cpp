// The application as a screen reader on Linux meets it: Qt's AT-SPI bridge
// on a session bus of its own (with at-spi2-core's accessibility bus),
// under a virtual X server, asked over D-Bus the way Orca asks. The tray
// panel, a popup, is among the application's windows and its balance reads;
// a chat row's action ticks it ("Send 1") and its state says so; rows have
// names. The test program runs itself again inside dbus-run-session and
// xvfb-run for that.
#include "ShellTestSupport.h"

#include "app/model/DrivenTask.h"
#include "app/support/ModelSeed.h"
#include "chats/ConfirmStep.h"
#include "chats/ConversationList.h"
#include "chats/UploadChatsView.h"
#include "earnings/SubmissionEntry.h"
#include "shell/MainView.h"
#include "shell/MenuBarPanel.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "theme/BrandButton.h"
#include "theme/HoverRow.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace vt::test {
namespace {

constexpr auto innerFlag = "VT_ATSPI_INNER";
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
constexpr int stateChecked = 4;    // ATSPI_STATE_CHECKED
constexpr int stateSelected = 23;  // ATSPI_STATE_SELECTED

// A client of the accessibility bus, as a screen reader is. Calls run a
// local event loop, so that the bridge in this same program answers them.
class Client {
public:
    bool connect() {
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(reply.arguments().first().toString(), QStringLiteral("vt-atspi-client")));
        return bus_->isConnected();
    }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return bus_->call(message, QDBus::BlockWithGui, 10000);
    }

    // (bus name, path) of an object's children.
    QList<QPair<QString, QString>> children(const QString& service, const QString& path) {
        QList<QPair<QString, QString>> out;
        const QDBusMessage reply = call(service, path, accessibleInterface, QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString name;
            QDBusObjectPath child;
            list.beginStructure();
            list >> name >> child;
            list.endStructure();
            out.append({name, child.path()});
        }
        list.endArray();
        return out;
    }

    QVariant property(const QString& service, const QString& path, const QString& name) {
        const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {accessibleInterface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QString name(const QString& service, const QString& path) { return property(service, path, QStringLiteral("Name")).toString(); }

    bool hasState(const QString& service, const QString& path, int state) {
        const QDBusMessage reply = call(service, path, accessibleInterface, QStringLiteral("GetState"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
        const QDBusArgument words = reply.arguments().first().value<QDBusArgument>();
        QList<uint> bits;
        words.beginArray();
        while (!words.atEnd()) {
            uint word = 0;
            words >> word;
            bits << word;
        }
        words.endArray();
        const auto at = static_cast<qsizetype>(state / 32);
        return at < bits.size() && (bits.at(at) & (1u << (state % 32)));
    }

    bool doAction(const QString& service, const QString& path, int index) {
        const QDBusMessage reply =
            call(service, path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {index});
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               reply.arguments().first().toBool();
    }

    // The bus name of this application on the accessibility bus, once the
    // bridge has registered it.
    QString application() {
        QDeadlineTimer limit(30000);
        while (!limit.hasExpired()) {
            for (const auto& [service, path] : children(QStringLiteral("org.a11y.atspi.Registry"), rootPath))
                if (name(service, path) == QCoreApplication::applicationName()) return service;
            QTest::qWait(100);
        }
        return {};
    }

private:
    std::unique_ptr<QDBusConnection> bus_;
};

QString pathOf(QAccessibleInterface* iface) {
    return QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
}

// Runs this one test again inside a session bus and a virtual X server,
// with Qt's bridge on; true when it passed there.
void runInside(const char* test) {
    for (const char* tool : {"dbus-run-session", "xvfb-run"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    if (!QFile::exists(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service")))
        GTEST_SKIP() << "at-spi2-core is not installed";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QString::fromLatin1(innerFlag), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));  // no GTK bridges of helpers
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--"), QStringLiteral("xvfb-run"), QStringLiteral("-a"),
                   QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=Atspi.") + QString::fromLatin1(test)});
    ASSERT_TRUE(process.waitForStarted());
    const bool ended = process.waitForFinished(300'000);
    if (!ended) process.kill();
    const QString output = QString::fromUtf8(process.readAll());
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

bool inside() {
    return qEnvironmentVariableIsSet(innerFlag);
}

TEST(Atspi, aScreenReaderReadsTheTrayPanelAndTicksAChatRow) {
    if (!inside()) return runInside("aScreenReaderReadsTheTrayPanelAndTicksAChatRow");
    // Asking for the accessibility bus starts it (at-spi-bus-launcher), as
    // a screen reader does; the bridge, waiting for it, then switches on.
    (void)QAccessible::isActive();
    Client client;
    ASSERT_TRUE(client.connect()) << "the accessibility bus";
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 30000)) << "the AT-SPI bridge is on";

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

    // The tray panel, shown as the tray shows it.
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
    EXPECT_EQ(client.name(app, panelPath), QStringLiteral("Vellumtide"));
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
