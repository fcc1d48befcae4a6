#pragma once

#include "theme/Brand.h"

#include <QWidget>

namespace vt {

class BrandLabel;
class SymbolIcon;

// A symbol before a text that wraps onto as many lines as it needs.
class IconLabel : public QWidget {
    Q_OBJECT
public:
    IconLabel(const QString& symbol, const QString& text, qreal px, const BrandColor& color,
              QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QString symbol() const;
    BrandLabel* label() const { return label_; }

private:
    SymbolIcon* icon_;
    BrandLabel* label_;
};

}  // namespace vt
