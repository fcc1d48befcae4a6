/*
 * Wraps a text to the width it is given, up to a maximum number of lines, and elides the rest.
 * lines() does the breaking for both heightForWidth() and painting, so the height asked for
 * matches what is drawn. Nothing is cached: each call lays the text out again with the current
 * font.
 */
#include "theme/ClampedLabel.h"

#include "theme/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vt {

// At least one line is kept, since lines() recognises the last one by comparing with maxLines_ -
// 1; with 0 that would be -1 and the text would never be cut.
ClampedLabel::ClampedLabel(qreal px, int weight, const BrandColor& color, int maxLines, QWidget* parent)
    : QWidget(parent), color_(color), maxLines_(std::max(1, maxLines)) {
    setFont(Fonts::font(px, weight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ClampedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ClampedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QStringList ClampedLabel::lines(int width) const {
    QStringList out;
    if (text_.isEmpty() || width <= 0) return out;
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // With two lines allowed, this holds once one line is stored. The text is taken from here
        // to its end, not just this line's share, so that eliding sees the overflow and adds the
        // "…".
        if (out.size() == maxLines_ - 1) {
            // The last line takes the rest of the text, cut to fit.
            const QString rest = text_.mid(line.textStart());
            out << QFontMetricsF(font()).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        out << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

int ClampedLabel::heightForWidth(int width) const {
    // An empty text or a width of 0 yields no lines but still takes the height of one, so the row
    // does not collapse.
    const qsizetype count = std::max<qsizetype>(1, lines(width).size());
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * static_cast<qreal>(count)));
}

QSize ClampedLabel::sizeHint() const {
    const QFontMetricsF fm(font());
    // Wide enough for the text unwrapped; the spare pixel guards against a rounding wrap.
    const int w = static_cast<int>(std::ceil(fm.horizontalAdvance(text_))) + 1;
    return {w, heightForWidth(w)};
}

QSize ClampedLabel::minimumSizeHint() const {
    // No minimum width, so a layout may narrow the label freely and let it wrap.
    return {0, static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing()))};
}

void ClampedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(color_.color());
    const qreal lineHeight = QFontMetricsF(font()).lineSpacing();
    qreal y = 0;
    for (const QString& line : lines(width())) {
        p.drawText(QRectF(0, y, width(), lineHeight), alignment_ | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

}  // namespace vt
