/*
 * Lays out a title, an optional detail and a switch in one row, and keeps two directions apart: a
 * click leaves through userToggled, while a value from the model enters through setOn without an
 * echo. Availability disables the row and fades it through one graphics effect.
 */
#include "shell/SettingsToggle.h"

#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/Fonts.h"
#include "theme/SwitchToggle.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

SettingsToggle::SettingsToggle(const QString& title, std::optional<QString> detail, QWidget* parent)
    : QWidget(parent), title_(title), switch_(new SwitchToggle(false)), fade_(new QGraphicsOpacityEffect(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* heading = new BrandLabel(title, 13, Fonts::medium, Brand::ink);
    heading->setWordWrap(true);
    words->addWidget(heading);
    // Without a detail no second label is made, so the row leaves no empty line.
    if (detail) {
        auto* line = new BrandLabel(*detail, 12, QFont::Normal, Brand::mutedText);
        line->setWordWrap(true);
        words->addWidget(line);
    }
    row->addLayout(words, 1);
    row->addSpacing(8);
    switch_->setAccessibleName(title);
    // An unavailable row fades as a whole; the switch must not fade again.
    switch_->setFadesWhenDisabled(false);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // clicked rather than toggled, which would also fire when setOn changes the value.
    connect(switch_, &QAbstractButton::clicked, this, &SettingsToggle::userToggled);
    fade_->setOpacity(1.0);
    // At full opacity the effect stays off, so the row is painted directly.
    fade_->setEnabled(false);
    setGraphicsEffect(fade_);
}

bool SettingsToggle::isOn() const {
    return switch_->isChecked();
}

void SettingsToggle::setOn(bool on) {
    // setChecked reports no click, so this is never taken for the user's change.
    switch_->setChecked(on);
}

void SettingsToggle::setAccessibleLabel(const QString& label) {
    switch_->setAccessibleName(label);
}

// Disabling the row disables the switch inside it too.
void SettingsToggle::setAvailable(bool available, double opacity) {
    setEnabled(available);
    fade_->setOpacity(opacity);
    fade_->setEnabled(opacity < 1.0);
}

double SettingsToggle::opacity() const {
    return fade_->isEnabled() ? fade_->opacity() : 1.0;
}

}  // namespace vt
