/*
 * Lays out mark and name in a row, with a stretch at the end that takes spare width and keeps the
 * two together.
 */
#include "theme/BrandLogo.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/BrandMark.h"
#include "theme/Fonts.h"

#include <QHBoxLayout>

namespace vt {

BrandLogo::BrandLogo(int size, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    layout->addWidget(new BrandMark(size), 0, Qt::AlignVCenter);
    // The default size of 22 gives 13.64 px text.
    auto* text = BrandLabel::headline(name, 0.62 * size);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    Accessibility::setLeaf(this, QAccessible::Graphic, name);
}

} // namespace vt
