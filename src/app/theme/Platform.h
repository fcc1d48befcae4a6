#pragma once

#include <QString>

#include <span>

namespace vt {

// The eight platforms the application knows: three coding agents whose
// sessions it finds on this computer and five chat sites whose exports it
// imports. The keys are shared with the sessions, chats and the service.
struct Platform {
    enum class Kind { Mac, Browser };

    QString key;
    QString label;
    QString symbol;
    Kind kind;
    QString blurb;

    friend bool operator==(const Platform&, const Platform&) = default;

    static inline const QString fallbackSymbol = QStringLiteral("square.stack.3d.up");

    static std::span<const Platform> mac();
    static std::span<const Platform> browser();
    // The symbol of the first platform with this key (exact match), else
    // "square.stack.3d.up".
    static QString symbolFor(const QString& key);
    static const Platform* find(const QString& key);
};

} // namespace vt
