#pragma once

#include "theme/Brand.h"

#include <QWidget>

namespace vt {

// A small rounded label with an optional symbol: symbol 10 px, text 11.5 px
// semibold, spacing 4, insets 7/2.5, radius 3, no stroke. Never truncated.
// Callers pair a text token with its fill (Brand::good on Brand::goodSoft).
// An outlined badge has no fill: a 1-px edge in its text colour lies inside
// its shape instead, so it shows on any surface, striped rows included.
class Badge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol)
public:
    Badge(const QString& text, const QString& symbol, const BrandColor& foreground, const BrandColor& background,
          QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    void setColors(const BrandColor& foreground, const BrandColor& background);
    bool outlined() const { return outlined_; }
    void setOutlined(bool outlined);
    // A filled badge that keeps its shape on a surface of its fill's colour
    // (a selected row): the same 1-px edge over the fill.
    bool edged() const { return edged_; }
    void setEdged(bool edged);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString symbol_;
    BrandColor foreground_;
    BrandColor background_;
    bool outlined_ = false;
    bool edged_ = false;
};

} // namespace vt
