/*
 * Puts a label and a value side by side, the value taking the spare width. Both constructors end
 * in build(), which reads valueWidget_, so that pointer must be set first; value_ is set only when
 * the line made its own text label.
 */
#include "theme/LabeledLine.h"

#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/Fonts.h"
#include "theme/Layouts.h"

#include <QFontMetrics>
#include <QHBoxLayout>

#include <algorithm>

namespace vt {

// valueWidget_ is initialised from value_, which works because value_ is declared before it in the
// class.
LabeledLine::LabeledLine(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent),
      label_(new BrandLabel(label, 12, QFont::Normal, Brand::mutedText)),
      value_(new BrandLabel(value, 13, QFont::Normal, Brand::ink)),
      valueWidget_(value_) {
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value_->setWordWrap(true);
    value_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Layouts::wrappingPolicy(*value_, QSizePolicy::Expanding, QSizePolicy::Preferred);
    build();
}

LabeledLine::LabeledLine(const QString& label, QWidget* value, QWidget* parent)
    : QWidget(parent), label_(new BrandLabel(label, 12, QFont::Normal, Brand::mutedText)), valueWidget_(value) {
    build();
}

void LabeledLine::build() {
    label_->setMinimumWidth(labelMinWidth);
    label_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Same first baseline: push the smaller label down by the ascent difference.
    const int shift =
        std::max(0, QFontMetrics(valueWidget_->font()).ascent() - QFontMetrics(label_->font()).ascent());
    label_->setContentsMargins(0, shift, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(label_, 0, Qt::AlignTop);
    // Adding the widgets to the layout makes this line their parent, and so their owner.
    layout->addWidget(valueWidget_, 1, Qt::AlignTop);
}

// Does nothing when the caller supplied the value widget.
void LabeledLine::setValue(const QString& value) {
    if (value_) value_->setText(value);
}

} // namespace vt
