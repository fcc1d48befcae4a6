/*
 * Lays out the demo badge and its text in one row and paints the strip behind them.
 */
#include "shell/DemoBanner.h"

#include "shell/MainViewStrings.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vt {

namespace {
constexpr BrandColor black{0x000000, 0x000000};
}

DemoBanner::DemoBanner(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(8);
    row->addWidget(new Badge(MainViewStrings::demoBadge, QString(), black, Brand::yellow, this));
    row->addWidget(new BrandLabel(MainViewStrings::demoText, 12.5, QFont::Normal, Brand::ink, this));
    row->addStretch();
    // The height stays at the size hint, so spare vertical room goes to the neighbours and not to
    // the strip.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DemoBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::yellowSoft.color());
    // A 1-px line along the top edge, drawn after the fill, which would otherwise cover it.
    painter.fillRect(QRectF(0, 0, width(), 1), Brand::border.color());
}

}  // namespace vt
