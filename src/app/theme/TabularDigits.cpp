/*
 * Lays out text with every digit in a cell of equal width, so that a changing number does not
 * shift its neighbours. width and draw share layOut, which keeps the measured and the drawn
 * positions in step; draw measures first to find the left edge.
 */
#include "theme/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace vt {

namespace {

// Walks text as runs of non-digits and single digits, handing each piece
// its left edge and the advance it takes.
template <typename Visit>
qreal layOut(const QFont& font, const QString& text, Visit&& visit) {
    // "1:07" gives the pieces 1, :, 0 and 7. Other characters stay together in runs, measured and
    // drawn whole at their natural width. The return value is the total advance.
    const QFontMetricsF metrics(font);
    const qreal cell = TabularDigits::digitAdvance(font);
    qreal x = 0;
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        // Two digits in a row leave an empty run between them, which is skipped.
        if (end <= runStart) return;
        const QString run = text.mid(runStart, end - runStart);
        const qreal advance = metrics.horizontalAdvance(run);
        visit(run, x, advance, false);
        x += advance;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isDigit()) continue;
        flushRun(i);
        visit(QString(text.at(i)), x, cell, true);
        x += cell;
        runStart = i + 1;
    }
    flushRun(text.size());
    return x;
}

}  // namespace

// The widest of 0 to 9 sets the cell, so each of them fits.
qreal TabularDigits::digitAdvance(const QFont& font) {
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar::fromLatin1(digit)));
    return widest;
}

qreal TabularDigits::width(const QFont& font, const QString& text) {
    return layOut(font, text, [](const QString&, qreal, qreal, bool) {});
}

void TabularDigits::draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QFont& font,
                         const QString& text) {
    const QFontMetricsF metrics(font);
    const qreal total = width(font, text);
    qreal left = rect.left();
    if (alignment & Qt::AlignRight)
        left = rect.right() - total;
    else if (alignment & Qt::AlignHCenter)
        left = rect.left() + (rect.width() - total) / 2;
    // Centres the line vertically in rect, whatever vertical flags alignment carries.
    const qreal baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    painter.save();
    painter.setFont(font);
    layOut(font, text, [&](const QString& piece, qreal x, qreal advance, bool digit) {
        // A digit sits centred in its cell.
        const qreal inset = digit ? (advance - metrics.horizontalAdvance(piece)) / 2 : 0;
        painter.drawText(QPointF(left + x + inset, baseline), piece);
    });
    painter.restore();
}

}  // namespace vt
