#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <span>
#include <string_view>

class QPainter;

namespace vt {

// The design names its icons with system symbol names; each maps to one
// glyph of the Material Icons font. An unknown name draws nothing and is
// logged once.
class Symbols {
public:
    struct Entry {
        std::string_view symbol;    // the design's name
        std::string_view material;  // the icon font's name for the glyph
        char32_t codePoint;
        // The icon font's glyph faces the other way: drawn mirrored left to right.
        bool mirrored = false;
    };

    static std::span<const Entry> table();
    static bool contains(const QString& symbol);
    // The glyph as text for the icon font; empty for an unknown name.
    static QString glyph(const QString& symbol);
    static bool isMirrored(const QString& symbol);
    // Draws the symbol at px logical pixels, aligned in rect.
    static void draw(QPainter& painter, const QRectF& rect, const QString& symbol, qreal px, const QColor& color,
                     Qt::Alignment alignment = Qt::AlignCenter);
};

} // namespace vt
