/*
 * Keeps one light or dark flag for the process and brings the application palette in line with it.
 * start() takes the scheme from the environment or launches a coroutine that subscribes to the
 * desktop portal and then reads its current values. Answers and later signals both pass through
 * unwrap and end in setScheme, which rebuilds the palette and emits changed(). The same portal
 * route feeds the desktop's animation setting to ReduceMotion.
 */
#include "theme/Appearance.h"

#include "theme/Brand.h"
#include "theme/ReduceMotion.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QPointer>

#include <qcoro/qcorodbuspendingcall.h>

#include <atomic>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcAppearance, "vt.appearance")

std::atomic<bool> darkNow{false};

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";
constexpr auto appearanceNamespace = "org.freedesktop.appearance";
constexpr auto colorSchemeKey = "color-scheme";
constexpr auto gnomeInterfaceNamespace = "org.gnome.desktop.interface";
constexpr auto enableAnimationsKey = "enable-animations";
constexpr int portalTimeoutMs = 500;

// Read() wraps the value in one more variant than SettingChanged does.
QVariant unwrap(QVariant v) {
    // A Read() reply holding variant(variant(1)) takes two rounds to reach 1, while a value
    // already plain takes none. The bound of three keeps the loop finite whatever the nesting.
    for (int i = 0; i < 3 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

QDBusMessage readCall(const char* nameSpace, const char* key) {
    QDBusMessage msg = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, "Read");
    msg << QString::fromLatin1(nameSpace) << QString::fromLatin1(key);
    return msg;
}
} // namespace

Appearance& Appearance::instance() {
    static Appearance* appearance = new Appearance;  // lives as long as the process
    return *appearance;
}

bool Appearance::isDark() {
    // Relaxed order is enough because the flag stands alone: no other data is published through
    // it.
    return darkNow.load(std::memory_order_relaxed);
}

Appearance::Scheme Appearance::scheme() const {
    return isDark() ? Scheme::Dark : Scheme::Light;
}

void Appearance::setScheme(Scheme scheme) {
    const bool dark = scheme == Scheme::Dark;
    // The exchange stores the new value and returns the old one in a single step. An equal scheme
    // ends here, with no palette rebuild and no signal.
    if (darkNow.exchange(dark) == dark)
        return;
    // Before the signal, so that directly connected receivers of changed() already find the new
    // palette and the new isDark().
    applyPalette();
    emit changed(dark);
}

Appearance::Scheme Appearance::schemeFromPortal(uint value) {
    // Anything but 1 is light, including 0, which is also what toUInt() gives for a value that is
    // not a number.
    return value == 1 ? Scheme::Dark : Scheme::Light;
}

void Appearance::start() {
    if (started_)
        return;
    started_ = true;
    // Case and surrounding blanks do not matter: " Dark " counts as "dark". Any other value, or
    // none, leads to the portal.
    const QByteArray forced = qgetenv("VT_APPEARANCE").trimmed().toLower();
    if (forced == "dark" || forced == "light") {
        setScheme(forced == "dark" ? Scheme::Dark : Scheme::Light);
        // Needed for a forced light: the flag starts as light, so setScheme returns early and sets
        // no palette.
        applyPalette();
        return;
    }
    // Gives the application its palette at once, without waiting for the portal.
    applyPalette();
    // Detached on purpose: the answer is applied whenever it arrives.
    [](QPointer<Appearance> self) -> QCoro::Task<> {
        // The pointer arrives as a parameter because a coroutine copies its parameters into its
        // own frame. A capture would be gone with the temporary lambda at the first suspension.
        if (self)
            co_await self->followPortal();
    }(this);
}

QCoro::Task<> Appearance::followPortal() {
    // The object may be destroyed while the coroutine is suspended, so this guard is checked after
    // each co_await before any member is touched.
    QPointer<Appearance> self(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus a pending call never finishes: check first.
    if (!bus.isConnected())
        co_return;
    // A second call must not connect again, or the slot would run twice for each change. A failed
    // connection leaves the flag false, so the next call tries again.
    if (!following_) {
        // Without the registration the connection below fails silently.
        qRegisterMetaType<QDBusVariant>();
        // Subscribed before the first read, so that a change made while the read is under way is
        // not missed.
        following_ = bus.connect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                                 SLOT(onSettingChanged(QString,QString,QDBusVariant)));
    }
    const QDBusMessage scheme = co_await bus.asyncCall(readCall(appearanceNamespace, colorSchemeKey), portalTimeoutMs);
    if (!self)
        co_return;
    // An error or a time-out also comes back as a message, of another type, and leaves the scheme
    // as it is.
    if (scheme.type() == QDBusMessage::ReplyMessage && !scheme.arguments().isEmpty()) {
        const QVariant v = unwrap(scheme.arguments().constFirst());
        setScheme(schemeFromPortal(v.toUInt()));
    } else {
        qCDebug(lcAppearance) << "no answer from the appearance portal; staying light";
    }
    // Sent only after the first call has ended, so the two waits add up: with no answers, about a
    // second in all.
    const QDBusMessage animations =
        co_await bus.asyncCall(readCall(gnomeInterfaceNamespace, enableAnimationsKey), portalTimeoutMs);
    if (!self)
        co_return;
    if (animations.type() == QDBusMessage::ReplyMessage && !animations.arguments().isEmpty()) {
        const QVariant v = unwrap(animations.arguments().constFirst());
        // Only a real boolean counts; otherwise ReduceMotion keeps its state. The sense is
        // inverted: animations enabled means motion is not reduced.
        if (v.typeId() == QMetaType::Bool)
            ReduceMotion::instance().setFromDesktop(!v.toBool());
    }
}

void Appearance::onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    const QVariant v = unwrap(value.variant());
    // The signal arrives for settings of every namespace, so both namespace and key must match.
    // Here the value has usually lost its outer variant already, and unwrap leaves it unchanged.
    if (nameSpace == QLatin1String(appearanceNamespace) && key == QLatin1String(colorSchemeKey))
        setScheme(schemeFromPortal(v.toUInt()));
    else if (nameSpace == QLatin1String(gnomeInterfaceNamespace) && key == QLatin1String(enableAnimationsKey) &&
             v.typeId() == QMetaType::Bool)
        ReduceMotion::instance().setFromDesktop(!v.toBool());
}

QPalette Appearance::palette(bool dark) {
    const auto c = [dark](const BrandColor& token) { return token.resolve(dark); };
    QPalette p;
    // All three groups get the same colours, so a window does not change its look when it loses
    // focus.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c(Brand::paper));
        p.setColor(group, QPalette::WindowText, c(Brand::ink));
        p.setColor(group, QPalette::Base, c(Brand::card));
        p.setColor(group, QPalette::AlternateBase, c(Brand::muted));
        p.setColor(group, QPalette::Text, c(Brand::ink));
        p.setColor(group, QPalette::Button, c(Brand::card));
        p.setColor(group, QPalette::ButtonText, c(Brand::ink));
        p.setColor(group, QPalette::BrightText, c(Brand::inkReverse));
        p.setColor(group, QPalette::ToolTipBase, c(Brand::ink));
        p.setColor(group, QPalette::ToolTipText, c(Brand::inkReverse));
        p.setColor(group, QPalette::PlaceholderText, c(Brand::mutedText));
        p.setColor(group, QPalette::Highlight, c(Brand::yellowSoft));
        p.setColor(group, QPalette::HighlightedText, c(Brand::ink));
        p.setColor(group, QPalette::Link, c(Brand::ink));
        p.setColor(group, QPalette::LinkVisited, c(Brand::ink));
        p.setColor(group, QPalette::Mid, c(Brand::border));
        p.setColor(group, QPalette::Midlight, c(Brand::muted));
        p.setColor(group, QPalette::Light, c(Brand::card));
        p.setColor(group, QPalette::Dark, c(Brand::mutedText));
        p.setColor(group, QPalette::Shadow, c(Brand::ink));
    }
    // Must follow the loop, which has just given the disabled group the full ink colour for these
    // roles.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(Brand::mutedText));
    return p;
}

void Appearance::applyPalette() {
    // Without a widget application, as in a console test, the cast gives null and no palette is
    // set.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(palette(isDark()));
}

} // namespace vt
