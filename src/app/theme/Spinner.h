#pragma once

#include "theme/Brand.h"

#include <QWidget>

class QVariantAnimation;

namespace vt {

// An indeterminate progress indicator: a three-quarter ring turning once a
// second; with reduce motion on it stands still.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int side = 16, QWidget* parent = nullptr);

    void setColor(const BrandColor& color);
    bool isTurning() const;
    QSize sizeHint() const override;

    // The ring drawn in rect at a turn of angle degrees.
    static void paint(QPainter& painter, const QRectF& rect, qreal angle, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int side_;
    BrandColor color_ = Brand::mutedText;
    qreal angle_ = 0;
    QVariantAnimation* turn_;
};

} // namespace vt
