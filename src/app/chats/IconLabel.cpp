/*
 * Puts an icon and a selectable, wrapping label in one row, both given the same size and colour.
 * setText() changes the text alone; the symbol stays the one passed to the constructor.
 */
#include "chats/IconLabel.h"

#include "theme/BrandLabel.h"
#include "theme/SymbolIcon.h"

#include <QHBoxLayout>

namespace vt {

IconLabel::IconLabel(const QString& symbol, const QString& text, qreal px, const BrandColor& color, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    icon_ = new SymbolIcon(symbol, px, color, this);
    label_ = new BrandLabel(text, px, QFont::Normal, color, this);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Keeps the icon beside the first line when the text wraps onto several.
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(label_, 1);
}

void IconLabel::setText(const QString& text) {
    label_->setText(text);
}

QString IconLabel::text() const {
    return label_->text();
}

QString IconLabel::symbol() const {
    return icon_->symbol();
}

}  // namespace vt
