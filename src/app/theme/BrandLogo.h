#pragma once

#include <QWidget>

namespace vt {

// The mark with the product's name beside it (heavy, 0.62 x size, Brand::ink),
// 9 apart. One accessible element, "Vellumtide".
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    static inline const QString name = QStringLiteral("Vellumtide");
    explicit BrandLogo(int size = 22, QWidget* parent = nullptr);
};

} // namespace vt
