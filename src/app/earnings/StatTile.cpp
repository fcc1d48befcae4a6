/*
 * Draws a clickable card by hand and places ordinary labels on top of it. Enter and leave events
 * go to setHovering(), which runs an animation whose values reach showHover(). That stores the
 * progress in hoverShown_, the one number from which paintEvent() takes lift, shadow and border,
 * and shifts the labels to match. Emphasis is a separate flag that changes only the painting.
 */
#include "earnings/StatTile.h"

#include "theme/AmountLabel.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/Eyebrow.h"
#include "theme/Fonts.h"
#include "theme/ReduceMotion.h"
#include "theme/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

constexpr int padding = 16;
constexpr int shadowRoom = 4;  // below the card, for the shadow while lifted
constexpr int hoverMilliseconds = 120;

}  // namespace

StatTile::StatTile(const QString& title, const QString& value, const QString& note, const QString& symbol,
                   bool emphasised, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), title_(title), emphasised_(emphasised) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover, true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    layout_ = new QVBoxLayout(this);
    // The bottom margin is 16 + 4 = 20, because the card is painted 4 px shorter than the widget.
    layout_->setContentsMargins(padding, padding, padding, padding + shadowRoom);
    layout_->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(new Eyebrow(title, this));
    top->addStretch(1);
    top->addWidget(new SymbolIcon(symbol, 13, Brand::mutedText, this));
    layout_->addLayout(top);
    value_ = new AmountLabel(value, 26, Fonts::heavy, Brand::ink, this);
    value_->setPixelFont(26, Fonts::heavy, -0.4);
    value_->setObjectName(QStringLiteral("value"));
    layout_->addWidget(value_);
    note_ = new BrandLabel(note, 12, QFont::Normal, Brand::mutedText, this);
    note_->setObjectName(QStringLiteral("note"));
    layout_->addWidget(note_);
    // Lets the mouse through to the button, so clicks on a label press the tile. It covers only
    // the children that exist now, so any new label must be made above this line.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFigures(value, note, emphasised);

    // An empty std::function throws when called, so without an action the click is not connected.
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });

    hoverEase_ = new QVariantAnimation(this);
    hoverEase_->setEasingCurve(QEasingCurve::OutQuad);
    connect(hoverEase_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& shown) { showHover(shown.toDouble()); });
}

QString StatTile::value() const {
    return value_->text();
}

QString StatTile::note() const {
    return note_->text();
}

// The labels repaint themselves when their text changes; update() is needed only for the
// hand-painted card, and so only when the emphasis changes. The accessible name is rebuilt each
// time because it contains both figures.
void StatTile::setFigures(const QString& value, const QString& note, bool emphasised) {
    value_->setText(value);
    note_->setText(note);
    setAccessibleName(title_ + QStringLiteral(", ") + value + QStringLiteral(", ") + note);
    if (emphasised == emphasised_) return;
    emphasised_ = emphasised;
    update();
}

// The time is scaled by the distance left: leaving at progress 0.25 takes 120 * 0.25 = 30 ms,
// given the full 120. A duration of zero skips the animation and sets the final look directly.
void StatTile::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    const qreal target = hovering ? 1.0 : 0.0;
    // Stopped before hoverShown_ is read, so a running animation can neither move the starting
    // point nor overwrite a direct jump.
    hoverEase_->stop();
    const int duration = ReduceMotion::duration(hoverMilliseconds);
    if (duration <= 0) {
        showHover(target);
        return;
    }
    // From wherever the look is now, so a quick in-and-out never jumps.
    hoverEase_->setDuration(static_cast<int>(duration * std::abs(target - hoverShown_)));
    hoverEase_->setStartValue(hoverShown_);
    hoverEase_->setEndValue(target);
    hoverEase_->start();
}

void StatTile::showHover(qreal progress) {
    hoverShown_ = progress;
    // The labels move by whole pixels; the card itself by fractions.
    const int up = static_cast<int>(std::lround(progress));
    // What the top margin loses the bottom gains: 16 and 20 become 15 and 21 from progress 0.5 on.
    // The sum stays 36, so the tile's height does not change while it lifts.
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
    if (hoverShown_ > 0) {
        // A soft shadow 3 px down: a few widening rings of faint black.
        const double alpha = 0.08 / 6 * hoverShown_;
        // Ring 5 reaches 2.5 px beyond the card on each side. At full hover each ring has an alpha
        // of 255 * 0.08 / 6 = 3.4, rounded to 3, and the overlap makes the shadow denser towards
        // the middle.
        for (int ring = 0; ring < 6; ++ring) {
            const QRectF shade = card.translated(0, 3).adjusted(-ring * 0.5, -ring * 0.5, ring * 0.5, ring * 0.5);
            BrandPainter::fill(painter, shade, BrandPainter::cornerRadius + ring * 0.5,
                               QColor(0, 0, 0, static_cast<int>(std::lround(255 * alpha))));
        }
    }
    // An emphasised tile has no border to cross-fade, but the lift and the shadow above still
    // apply to it.
    if (emphasised_) {
        BrandPainter::card(painter, card, true);
        FocusRing::paintIfFocused(painter, this, card, BrandPainter::cornerRadius);
        return;
    }
    // The border crosses from the quiet stroke to the strong one as the hover eases in.
    BrandPainter::fill(painter, card, BrandPainter::cornerRadius, Brand::card.color());
    const QColor quiet = Brand::border.color();
    QColor strong = Brand::ink.color(Brand::highlightedBorderOpacity);
    QColor fading = quiet;
    // At progress 0.25 the quiet stroke keeps 75% of its own alpha and the strong one has 25%.
    fading.setAlphaF(quiet.alphaF() * (1 - hoverShown_));
    strong.setAlphaF(strong.alphaF() * hoverShown_);
    BrandPainter::strokeInside(painter, card, BrandPainter::cornerRadius, fading);
    BrandPainter::strokeInside(painter, card, BrandPainter::cornerRadius, strong);
    FocusRing::paintIfFocused(painter, this, card, BrandPainter::cornerRadius);
}

}  // namespace vt
