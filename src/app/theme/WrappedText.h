#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

namespace vt {

// A plain text laid out into lines no wider than a given width: broken at
// word boundaries where it can, anywhere inside a run too long for a line.
// The text itself is never changed, so what is drawn is what is copied.
class WrappedText {
public:
    WrappedText(const QString& text, const QFont& font, qreal width);

    // Width of the widest line and height of all lines.
    QSizeF size() const { return size_; }
    int lineCount() const;
    void draw(QPainter& painter, const QPointF& topLeft) const;

private:
    std::unique_ptr<QTextLayout> layout_;
    QSizeF size_;
};

}  // namespace vt
