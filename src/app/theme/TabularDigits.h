#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace vt {

// Amounts set with every digit on the same advance (the widest digit's), so
// figures keep their width as they change and line up in columns. Inter's
// tabular figures are a font feature Qt 6.4 cannot switch on; this lays the
// digits out by hand and leaves every other character at its own advance.
class TabularDigits {
public:
    // The advance every digit takes in this font.
    static qreal digitAdvance(const QFont& font);
    static qreal width(const QFont& font, const QString& text);
    // Draws one line of text in rect, aligned as asked (horizontally left,
    // right or centred; vertically centred like QPainter::drawText).
    static void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QFont& font,
                     const QString& text);
};

}  // namespace vt
