/*
 * Builds the tile and the two text lines as children of body, and returns them in a layout that
 * has no parent yet. The caller must add that layout to one of body's own, and may append to it
 * first, as MacSourceCard does with its switch.
 */
#include "sources/SourceCardHead.h"

#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/Fonts.h"
#include "theme/PlatformTile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt::SourceCardHead {

namespace {
constexpr int tileSide = 38;
}  // namespace

QHBoxLayout* build(const QString& platformKey, const QString& symbol, const QString& label, const QString& blurb,
                   QWidget* body) {
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new PlatformTile(platformKey, symbol, tileSide, body));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(new BrandLabel(label, 15, Fonts::semibold, Brand::ink, body));
    auto* text = new BrandLabel(blurb, 12, QFont::Normal, Brand::mutedText, body);
    text->setWordWrap(true);
    titles->addWidget(text);
    // The stretch gives the texts the spare width, pushing anything appended later to the right
    // edge.
    top->addLayout(titles, 1);
    return top;
}

}  // namespace vt::SourceCardHead
