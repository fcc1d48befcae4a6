#include "earnings/StatTile.h"

#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/Eyebrow.h"
#include "theme/Fonts.h"
#include "theme/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

constexpr int padding = 16;
constexpr int shadowRoom = 4;  // below the card, for the shadow while lifted

}  // namespace

StatTile::StatTile(const QString& title, const QString& value, const QString& note, const QString& symbol,
                   bool emphasised, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), emphasised_(emphasised) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover, true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title + QStringLiteral(", ") + value + QStringLiteral(", ") + note);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(padding, padding, padding, padding + shadowRoom);
    layout_->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(new Eyebrow(title, this));
    top->addStretch(1);
    top->addWidget(new SymbolIcon(symbol, 13, Brand::mutedText, this));
    layout_->addLayout(top);
    value_ = new BrandLabel(value, 26, Fonts::heavy, Brand::ink, this);
    value_->setPixelFont(26, Fonts::heavy, -0.4);
    value_->setObjectName(QStringLiteral("value"));
    layout_->addWidget(value_);
    note_ = new BrandLabel(note, 12, QFont::Normal, Brand::mutedText, this);
    note_->setObjectName(QStringLiteral("note"));
    layout_->addWidget(note_);
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);

    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

QString StatTile::value() const {
    return value_->text();
}

QString StatTile::note() const {
    return note_->text();
}

void StatTile::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    const int up = lift();
    layout_->setContentsMargins(padding, padding - up, padding, padding + shadowRoom + up);
    update();
}

void StatTile::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void StatTile::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void StatTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF card(rect().adjusted(0, 0, 0, -shadowRoom));
    card.translate(0, -lift());
    if (hovering_) {
        // A soft shadow 3 px down: a few widening rings of faint black.
        for (int ring = 0; ring < 6; ++ring) {
            const QRectF shade = card.translated(0, 3).adjusted(-ring * 0.5, -ring * 0.5, ring * 0.5, ring * 0.5);
            BrandPainter::fill(painter, shade, BrandPainter::cornerRadius + ring * 0.5,
                               QColor(0, 0, 0, static_cast<int>(255 * 0.08 / 6)));
        }
    }
    BrandPainter::card(painter, card, highlighted());
    FocusRing::paintIfFocused(painter, this, card, BrandPainter::cornerRadius);
}

}  // namespace vt
