/*
 * Keeps a label's text colour in step with the appearance. The colour is held as a token plus an
 * opacity, and applyColor() resolves both into the palette. It has to run again after a change of
 * token, opacity or appearance, since a palette stores plain colours.
 */
#include "theme/BrandLabel.h"

#include "theme/Appearance.h"
#include "theme/Brand.h"
#include "theme/Fonts.h"

namespace vt {

BrandLabel::BrandLabel(QWidget* parent) : BrandLabel(QString(), 13, QFont::Normal, Brand::ink, parent) {}

BrandLabel::BrandLabel(const QString& text, qreal px, int weight, const BrandColor& color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setFont(Fonts::font(px, weight));
    setTextFormat(Qt::PlainText);
    // A label inside a button would otherwise take the button-text role and
    // lose its token colour.
    setForegroundRole(QPalette::WindowText);
    applyColor();
    connect(&Appearance::instance(), &Appearance::changed, this, [this] { applyColor(); });
}

BrandLabel* BrandLabel::headline(const QString& text, qreal px, QWidget* parent) {
    auto* label = new BrandLabel(text, px, Fonts::heavy, Brand::ink, parent);
    // Replaces the font the constructor set, so px goes to both.
    label->setFont(Fonts::headline(px));
    return label;
}

void BrandLabel::setColor(const BrandColor& color) {
    // An equal token would give the same palette, so the update is spared.
    if (color == color_)
        return;
    color_ = color;
    applyColor();
}

void BrandLabel::setOpacity(double opacity) {
    opacity_ = opacity;
    applyColor();
}

void BrandLabel::setPixelFont(qreal px, int weight, qreal tracking) {
    setFont(Fonts::font(px, weight, tracking));
}

void BrandLabel::applyColor() {
    QPalette p = palette();
    const QColor c = color_.color(opacity_);
    // Disabled is set too, so a disabled label keeps its token colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::WindowText, c);
        p.setColor(group, QPalette::Text, c);
    }
    setPalette(p);
}

} // namespace vt
