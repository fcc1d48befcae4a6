#pragma once

// A screen reader's view of this program on Linux: Qt's AT-SPI bridge on a
// session bus of its own (with at-spi2-core's accessibility bus), under a
// virtual X server, asked over D-Bus the way Orca asks. A test that uses it
// starts with `if (!atspi::inside()) return atspi::runInside();`: the test
// program then runs that one test again inside dbus-run-session and
// xvfb-run, with the bridge on.
#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vt::test::atspi {

inline constexpr auto innerFlag = "VT_ATSPI_INNER";
inline const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
inline const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
inline constexpr int stateChecked = 4;    // ATSPI_STATE_CHECKED
inline constexpr int stateSelected = 23;  // ATSPI_STATE_SELECTED
inline constexpr int stateExpandable = 9;  // ATSPI_STATE_EXPANDABLE
inline constexpr int stateExpanded = 10;   // ATSPI_STATE_EXPANDED
inline constexpr int stateFocusable = 11;  // ATSPI_STATE_FOCUSABLE
inline constexpr int stateShowing = 25;    // ATSPI_STATE_SHOWING
inline const QString valueInterface = QStringLiteral("org.a11y.atspi.Value");

// A client of the accessibility bus, as a screen reader is. Calls run a
// local event loop, so that the bridge in this same program answers them.
class Client {
public:
    // The bus launcher may answer with its address before the bus takes
    // connections (on a loaded machine): try again for a while.
    bool connect() {
        const QString name = QStringLiteral("vt-atspi-client");
        QDeadlineTimer limit(30000);
        for (;;) {
            QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                              QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
            const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                bus_ = std::make_unique<QDBusConnection>(
                    QDBusConnection::connectToBus(reply.arguments().first().toString(), name));
                if (bus_->isConnected()) return true;
                bus_.reset();
                QDBusConnection::disconnectFromBus(name);
            }
            if (limit.hasExpired()) return false;
            QTest::qWait(200);
        }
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
        return propertyOf(service, path, accessibleInterface, name);
    }

    QString name(const QString& service, const QString& path) { return property(service, path, QStringLiteral("Name")).toString(); }

    QString description(const QString& service, const QString& path) {
        return property(service, path, QStringLiteral("Description")).toString();
    }

    // A property of another interface than Accessible (Value's CurrentValue).
    QVariant propertyOf(const QString& service, const QString& path, const QString& interface, const QString& name) {
        const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // The role as the bridge names it ("progress bar", "frame", "notification").
    QString roleName(const QString& service, const QString& path) {
        const QDBusMessage reply = call(service, path, accessibleInterface, QStringLiteral("GetRoleName"));
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().first().toString()
                   : QString();
    }

    // The AT-SPI interfaces an object offers (org.a11y.atspi.Value, ...).
    QStringList interfaces(const QString& service, const QString& path) {
        const QDBusMessage reply = call(service, path, accessibleInterface, QStringLiteral("GetInterfaces"));
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().first().toStringList()
                   : QStringList();
    }

    // What a screen reader says for a progress bar's value: its current
    // value as a whole percentage of its range ("40 percent"); empty when it
    // offers no value.
    QString percentText(const QString& service, const QString& path) {
        if (!interfaces(service, path).contains(valueInterface)) return {};
        const double current = propertyOf(service, path, valueInterface, QStringLiteral("CurrentValue")).toDouble();
        const double minimum = propertyOf(service, path, valueInterface, QStringLiteral("MinimumValue")).toDouble();
        const double maximum = propertyOf(service, path, valueInterface, QStringLiteral("MaximumValue")).toDouble();
        if (!(maximum > minimum)) return {};
        return QString::number(static_cast<int>((current - minimum) * 100 / (maximum - minimum))) +
               QStringLiteral(" percent");
    }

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

    // The Value interface's current value; invalid when there is none.
    QVariant currentValue(const QString& service, const QString& path) {
        return propertyOf(service, path, valueInterface, QStringLiteral("CurrentValue"));
    }

    // Asks the registry for events of a kind ("object:state-changed:showing"),
    // as a screen reader does; the bridge sends only the kinds asked for.
    bool registerEvent(const QString& event) {
        const QDBusMessage reply = call(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                                        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"), {event});
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    QDBusConnection& bus() { return *bus_; }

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

// Asking for the accessibility bus starts it (at-spi-bus-launcher), as a
// screen reader does; the bridge, waiting for it, then switches on. Use as
// ASSERT_NO_FATAL_FAILURE(switchOn(client)).
inline void switchOn(Client& client) {
    (void)QAccessible::isActive();
    ASSERT_TRUE(client.connect()) << "the accessibility bus";
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 30000)) << "the AT-SPI bridge is on";
}

inline QString pathOf(QAccessibleInterface* iface) {
    return QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
}

// Whether a key's release has reached `target`. A filter on the target
// itself sees the key only once the bridge has let it through.
class KeyArrival : public QObject {
public:
    KeyArrival(QObject* target, Qt::Key key) : target_(target), key_(key) { target_->installEventFilter(this); }
    ~KeyArrival() override {
        if (target_) target_->removeEventFilter(this);
    }
    // A target gone meanwhile (the key's press, or an earlier key's, took it
    // away) gets nothing more: the bridge drops what it held for it.
    bool arrived() const { return arrived_ || !target_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == key_) arrived_ = true;
        return false;
    }

private:
    QPointer<QObject> target_;
    Qt::Key key_;
    bool arrived_ = false;
};

// Sends a key to `target` (a window or a widget) and returns once it has
// reached it. The bridge holds each key back while it offers it to the
// screen reader's listeners and posts it on when they answer (or when its
// 100 ms wait for them runs out), so on a loaded machine a key may land
// several turns of the event loop later.
template <typename Target>
bool keyClickArrived(Target* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const KeyArrival arrival(target, key);
    QTest::keyClick(target, key, modifiers);
    return QTest::qWaitFor([&] { return arrival.arrived(); }, 10000);
}

// Runs this one test again inside a session bus and a virtual X server,
// with Qt's bridge on; true when it passed there.
inline void runInside() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString::fromLatin1(test->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(test->name());
    for (const char* tool : {"dbus-run-session", "xvfb-run"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    if (!QFile::exists(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service")))
        GTEST_SKIP() << "at-spi2-core is not installed";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QString::fromLatin1(innerFlag), QStringLiteral("1"));
    // The accessibility bus's socket goes in the runtime folder, else in
    // ~/.cache/at-spi: shared there, the bus of another session started
    // meanwhile (another test's) takes its place and the registry finds none.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));  // no GTK bridges of helpers
    QProcess process;
    QString output;
    bool ended = false;
    // On a loaded machine the AT-SPI registry may time out registering with
    // its own bus, and then no application is ever listed: that is no fault
    // of the program, so such a run is made again (twice at most).
    for (int attempt = 0; attempt < 3; ++attempt) {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("dbus-run-session"),
                      {QStringLiteral("--"), QStringLiteral("xvfb-run"), QStringLiteral("-a"),
                       QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter});
        ASSERT_TRUE(process.waitForStarted());
        ended = process.waitForFinished(300'000);
        if (!ended) process.kill();
        output = QString::fromUtf8(process.readAll());
        const bool registryDown = output.contains(QStringLiteral("Couldn't register with accessibility bus"));
        if (!ended || process.exitCode() == 0 || !registryDown) break;
    }
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

inline bool inside() {
    return qEnvironmentVariableIsSet(innerFlag);
}

}  // namespace vt::test::atspi
