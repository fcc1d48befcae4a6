/*
 * Lays the text out once, in the constructor, and keeps the lines for measuring and drawing;
 * another width needs a new object.
 */
#include "theme/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace vt {

WrappedText::WrappedText(const QString& text, const QFont& font, qreal width)
    : layout_(std::make_unique<QTextLayout>(text, font)) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    qreal y = 0;
    qreal widest = 0;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        // A zero or negative width is raised to 1, so each line still has room to be laid out in.
        line.setLineWidth(std::max<qreal>(1, width));
        if (y > 0) y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout_->endLayout();
    size_ = QSizeF(widest, y);
}

int WrappedText::lineCount() const {
    return layout_->lineCount();
}

void WrappedText::draw(QPainter& painter, const QPointF& topLeft) const {
    layout_->draw(&painter, topLeft);
}

}  // namespace vt
