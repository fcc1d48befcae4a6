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

// The signal `member` of the element `widget` on the bridge's connection;
// false when no assistive technology listens or the bridge has no element.
bool send(QWidget* widget, const QString& member, const QVariantList& arguments) {
    if (!widget || !QAccessible::isActive()) return false;
    const QDBusConnection bus(bridgeConnection);
    if (!bus.isConnected()) return false;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface) return false;
    // The path under which the bridge lists the element.
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), member);
    signal.setArguments(arguments);
    return bus.send(signal);
}

}  // namespace

void AtspiStateEvent::publish(QWidget* widget, const QString& state, bool on) {
    send(widget, QStringLiteral("StateChanged"),
         {state, on ? 1 : 0, 0, QVariant::fromValue(QDBusVariant(0)), QVariantMap()});
}

void AtspiStateEvent::publishText(QWidget* widget, const QString& property, const QString& text) {
    send(widget, QStringLiteral("PropertyChange"), {property, 0, 0, QVariant::fromValue(QDBusVariant(text)), QVariantMap()});
}

}  // namespace vt
