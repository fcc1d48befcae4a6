#include "theme/AtspiStateEvent.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariantMap>
#include <QWidget>

namespace vt {

namespace {
// The name Qt's bridge gives its connection to the accessibility bus.
const QString bridgeConnection = QStringLiteral("a11y");
}  // namespace

void AtspiStateEvent::publish(QWidget* widget, const QString& state, bool on) {
    if (!widget || !QAccessible::isActive()) return;
    const QDBusConnection bus(bridgeConnection);
    if (!bus.isConnected()) return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface) return;
    // The path under which the bridge lists the element.
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    signal << state << (on ? 1 : 0) << 0 << QVariant::fromValue(QDBusVariant(0)) << QVariantMap();
    bus.send(signal);
}

}  // namespace vt
