#pragma once

#include "theme/Brand.h"

#include <QWidget>

namespace vt {

// A text over at most a given number of lines (centred unless told
// otherwise), cut with "…" at the end of the last one; the full text is its
// tooltip and accessible name.
class ClampedLabel : public QWidget {
    Q_OBJECT
public:
    ClampedLabel(qreal px, int weight, const BrandColor& color, int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    // Horizontal alignment of each line.
    void setAlignment(Qt::Alignment alignment);
    const QString& text() const { return text_; }
    // The lines as drawn at a width.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    BrandColor color_;
    int maxLines_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
};

}  // namespace vt
