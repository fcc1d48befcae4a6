#pragma once

#include "theme/Brand.h"

#include <QWidget>

namespace vt {

// One symbol of the design drawn from the icon font at a pixel size, in a
// brand colour. Decorative: hidden from assistive technology.
class SymbolIcon : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol)
public:
    SymbolIcon(const QString& symbol, qreal px, const BrandColor& color = Brand::ink, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    void setColor(const BrandColor& color);
    void setPixelSize(qreal px);
    qreal pixelSize() const { return px_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal px_;
    BrandColor color_;
};

} // namespace vt
