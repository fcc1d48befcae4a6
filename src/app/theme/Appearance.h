#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QPalette>

#include <qcoro/qcorotask.h>


namespace vt {

// Follows the desktop's light/dark preference. VT_APPEARANCE=light|dark
// fixes it (tests, screenshots); otherwise the desktop portal's
// org.freedesktop.appearance color-scheme is read once, with a short
// time-out, and followed live. A change rebuilds the application palette.
class Appearance : public QObject {
    Q_OBJECT
public:
    enum class Scheme { Light, Dark };

    static Appearance& instance();
    // Cheap; safe to call while painting.
    static bool isDark();

    Scheme scheme() const;
    // Sets the scheme, rebuilds the palette and emits changed() when it differs.
    void setScheme(Scheme scheme);

    // Applies VT_APPEARANCE, or starts reading and following the portal
    // (falls back to light when there is no session bus or no answer within
    // 500 ms). Returns at once; the portal answer arrives later.
    void start();

    // Reads the portal's color-scheme once (500 ms time-out) and follows its
    // changes from then on. start() runs it; tests call it directly.
    QCoro::Task<> followPortal();

    // The Fusion palette built from the brand tokens for one appearance.
    static QPalette palette(bool dark);
    // Sets palette(isDark()) on the application.
    static void applyPalette();

    // The portal's color-scheme value (1 prefer dark, 2 prefer light,
    // 0 no preference) to a scheme.
    static Scheme schemeFromPortal(uint value);

signals:
    void changed(bool dark);

private slots:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    Appearance() = default;
    bool started_ = false;
    bool following_ = false;
};

} // namespace vt
