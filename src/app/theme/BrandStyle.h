#pragma once

#include "theme/Brand.h"

#include <QProxyStyle>

namespace vt {

// The application's widget style: Fusion, coloured by the palette that
// Appearance builds from the brand tokens, with the text field drawn in the
// design's terms: a Brand::card fill in a 4-px rounded shape whose 1-px edge
// is Brand::mutedText, at least 3:1 from the page and the card in either
// appearance (Fusion derives its edge from the window colour, which leaves a
// field without a visible edge in dark); a focused field wears the focus
// ring instead, and its text stands clear of that ring.
class BrandStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The 1-px edge of a text field.
    static constexpr const BrandColor& fieldEdge = Brand::mutedText;

    // A new style for QApplication::setStyle (which takes ownership).
    static BrandStyle* create();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    // A text field's text keeps clear of the focus ring along its edge.
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;

private:
    BrandStyle();
};

}  // namespace vt
