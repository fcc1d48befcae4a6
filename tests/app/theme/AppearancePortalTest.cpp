// The appearance follower against a stand-in desktop portal on the session
// bus (run under dbus-run-session; skipped when there is no bus).
#include "theme/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>

#include <QCoroTask>
#include <gtest/gtest.h>

namespace vt {
namespace {

// The fixture puts a small settings object on the session bus under the desktop portal's own name
// and path, so the appearance code reads it as it would a real desktop. The object first answers 1
// for the colour scheme, which means dark, and a hand-built signal then announces 2, which means
// light. Setup and teardown both set the shared appearance to light, because that instance
// outlives the test.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 1;

public slots:
    // The portal wraps the value in a second variant.
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        if (nameSpace == "org.freedesktop.appearance" && key == "color-scheme")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(true))));
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

constexpr auto portalPath = "/org/freedesktop/portal/desktop";

class AppearancePortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::sessionBus());
        if (!bus_->isConnected())
            GTEST_SKIP() << "no session bus";
        if (!bus_->registerService("org.freedesktop.portal.Desktop"))
            GTEST_SKIP() << "a desktop portal is already running";
        ASSERT_TRUE(bus_->registerObject(portalPath, &portal_, QDBusConnection::ExportAllSlots |
                                                                   QDBusConnection::ExportAllSignals));
        // Starting from light makes the dark result in the test a real change.
        Appearance::instance().setScheme(Appearance::Scheme::Light);
    }
    void TearDown() override {
        // Teardown runs even when setup has skipped the test, so the bus may not be connected
        // here.
        if (bus_ && bus_->isConnected()) {
            bus_->unregisterObject(portalPath);
            bus_->unregisterService("org.freedesktop.portal.Desktop");
        }
        Appearance::instance().setScheme(Appearance::Scheme::Light);
    }
    std::unique_ptr<QDBusConnection> bus_;
    FakePortal portal_;
};

TEST_F(AppearancePortalTest, readsThePreferenceAndFollowsItsChanges) {
    auto& appearance = Appearance::instance();
    QCoro::waitFor(appearance.followPortal());
    EXPECT_TRUE(Appearance::isDark());

    // The spy is made after the first read has been awaited, so the wait below ends on the change
    // to light, not on the earlier one to dark.
    QSignalSpy changed(&appearance, &Appearance::changed);
    QDBusMessage signal =
        QDBusMessage::createSignal(portalPath, "org.freedesktop.portal.Settings", "SettingChanged");
    // The signal carries the number in one variant, while the reply of Read wraps it in two.
    signal << QString("org.freedesktop.appearance") << QString("color-scheme")
           << QVariant::fromValue(QDBusVariant(uint(2)));
    ASSERT_TRUE(bus_->send(signal));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_FALSE(Appearance::isDark());
}

} // namespace
} // namespace vt

#include "AppearancePortalTest.moc"
