/*
 * Paints a one-pixel line across whatever width the layout gives it, and hides itself from
 * assistive technology as pure decoration.
 */
#include "theme/SettingsDivider.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"

#include <QPainter>

namespace vt {

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::hide(this);
}

void SettingsDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Brand::border.color());
}

} // namespace vt
