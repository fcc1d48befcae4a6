/*
 * Lays content out in a vertical box whose margins are the padding and paints the card behind it.
 * The wrapping constructor builds the default card first, then goes through the setters.
 */
#include "theme/Card.h"

#include "theme/BrandPainter.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vt {

Card::Card(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(padding_, padding_, padding_, padding_);
    layout_->setSpacing(0);
}

Card::Card(QWidget* content, int padding, bool highlighted, QWidget* parent) : Card(parent) {
    setPadding(padding);
    setHighlighted(highlighted);
    setContent(content);
}

void Card::setPadding(int padding) {
    if (padding == padding_)
        return;
    padding_ = padding;
    layout_->setContentsMargins(padding, padding, padding, padding);
}

void Card::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    update();
}

void Card::setContent(QWidget* content) {
    // Each call appends below what is there; null is ignored, so a card may start empty.
    if (content)
        layout_->addWidget(content);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    BrandPainter::card(painter, QRectF(rect()), highlighted_);
}

} // namespace vt
