#pragma once

#include <QWidget>

namespace vt {

// The product's name in the brand's lettering, height px high and
// 1941/218 as wide, in Brand::ink. One accessible element, "Vellumtide AI".
class BrandWordmark : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal aspectRatio = 1941.0 / 218.0;
    static inline const QString accessibleLabel = QStringLiteral("Vellumtide AI");

    explicit BrandWordmark(int height = 24, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int height_;
};

} // namespace vt
