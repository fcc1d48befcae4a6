/*
 * Paints a push button in two looks, with a press effect, a busy spinner and a waiting state. Two
 * animations feed the painting: one moves press_ between 0 and 1, from which opacity and scale are
 * derived, and the other turns the spinner. The base class's pressed and released signals start
 * the press animation, and each animation step only stores a value and asks for a repaint.
 * WaitingButton holds the waiting state.
 */
#include "theme/BrandButton.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/ReduceMotion.h"
#include "theme/Spinner.h"
#include "theme/Symbols.h"
#include "theme/WaitingButton.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace vt {

namespace {
constexpr qreal labelPx = 13;
constexpr qreal hInset = 12;
constexpr qreal vInset = 6;
constexpr qreal symbolSpacing = 6;
constexpr qreal barHeight = 2;
constexpr int pressMs = 120;
} // namespace

BrandButton::BrandButton(const QString& text, Kind kind, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), pressAnimation_(new QVariantAnimation(this)),
      spin_(new QVariantAnimation(this)), waiting_(new WaitingButton(this)) {
    // Its accessible interface for good, made before anything asks for one.
    Accessibility::setButton(this, QAccessible::Button, ButtonAccessible::Kind::Push);
    setText(text);
    setFont(Fonts::font(labelPx, Fonts::semibold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Keyboard only, as with every painted control: a click leaves the focus
    // where it was, and the ring shows only where the keyboard went.
    setFocusPolicy(Qt::TabFocus);
    pressAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        press_ = v.toDouble();
        update();
    });
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1000);
    // Loops until stopped, one full turn a second.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        spinAngle_ = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QAbstractButton::released, this, [this] { animatePress(false); });
}

void BrandButton::setKind(Kind kind) {
    if (kind == kind_)
        return;
    kind_ = kind;
    update();
}

void BrandButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    updateGeometry();
    update();
}

void BrandButton::setBusy(bool busy) {
    if (busy == busy_)
        return;
    busy_ = busy;
    // With reduced motion the spinner is still painted while busy, but stands still.
    if (busy && !ReduceMotion::isOn())
        spin_->start();
    else
        spin_->stop();
    // A button without a symbol grows when busy, because the spinner needs a place; one with a
    // symbol keeps its width.
    updateGeometry();
    update();
}

bool BrandButton::waiting() const {
    return waiting_->waiting();
}

void BrandButton::setWaiting(bool waiting) {
    waiting_->set(waiting);
}

double BrandButton::currentOpacity() const {
    // Checked before the press, so a button disabled halfway through a press shows the disabled
    // opacity at once.
    if (!isEnabled() || waiting())
        return disabledOpacity;
    // A straight blend: 1 at rest, pressedOpacity when fully down, and halfway between them at
    // press_ = 0.5.
    return 1.0 + (pressedOpacity - 1.0) * press_;
}

double BrandButton::currentScale() const {
    return isEnabled() ? 1.0 + (pressedScale - 1.0) * press_ : 1.0;
}

QSize BrandButton::sizeHint() const {
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(text());
    if (busy_ || !symbol_.isEmpty())
        w += labelPx + (text().isEmpty() ? 0 : symbolSpacing);
    const qreal h = std::max(fm.height(), labelPx);
    return QSize(static_cast<int>(std::ceil(w + 2 * hInset)), static_cast<int>(std::ceil(h + 2 * vInset)));
}

QSize BrandButton::minimumSizeHint() const {
    return sizeHint();
}

void BrandButton::animatePress(bool down) {
    const double target = down ? 1.0 : 0.0;
    pressAnimation_->stop();
    const int ms = ReduceMotion::duration(pressMs);
    // No animation will run, so the end state is set directly.
    if (ms == 0) {
        press_ = target;
        update();
        return;
    }
    pressAnimation_->setDuration(ms);
    // Starts from the current value, not from an end point: a press released at 0.4 eases back
    // from 0.4 without a jump.
    pressAnimation_->setStartValue(press_);
    pressAnimation_->setEndValue(target);
    pressAnimation_->start();
}

void BrandButton::changeEvent(QEvent* event) {
    // Opacity and scale both depend on the enabled state.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void BrandButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setOpacity(currentOpacity());
    const QRectF r(rect());
    const qreal scale = currentScale();
    p.save();  // the press scales the button, never its focus ring
    if (scale != 1.0) {
        // Moves the origin to the centre and back, so that the button shrinks evenly on all sides
        // instead of towards its top left corner.
        p.translate(r.center());
        p.scale(scale, scale);
        p.translate(-r.center());
    }
    const bool primary = kind_ == Kind::Primary;
    const QPainterPath shape = BrandPainter::rounded(r, BrandPainter::cornerRadius);
    p.save();
    // Cuts the square ends of the yellow bar to the rounded corners.
    p.setClipPath(shape);
    p.fillPath(shape, primary ? Brand::ink.color() : Brand::card.color());
    if (primary)
        p.fillRect(QRectF(r.left(), r.bottom() - barHeight, r.width(), barHeight), Brand::yellow.color());
    // Ends the clip but keeps the press scale, which the border and content below still need.
    p.restore();
    if (!primary)
        BrandPainter::strokeInside(p, r, BrandPainter::cornerRadius, Brand::border.color());

    const QColor fg = primary ? Brand::inkReverse.color() : Brand::ink.color();
    const QFontMetricsF fm(font());
    // The same sum as in sizeHint; if the two differ, the content no longer sits within its
    // insets.
    qreal contentWidth = fm.horizontalAdvance(text());
    if (busy_ || !symbol_.isEmpty())
        contentWidth += labelPx + (text().isEmpty() ? 0 : symbolSpacing);
    // Symbol and text are centred as one group: a 37 wide button with only a symbol starts it at
    // 18.5 - 6.5 = 12, exactly the inset.
    qreal x = r.center().x() - contentWidth / 2;
    // The spinner takes the symbol's place, so the two are never shown together.
    if (busy_) {
        Spinner::paint(p, QRectF(x, r.center().y() - labelPx / 2, labelPx, labelPx), spinAngle_, fg);
        x += labelPx + symbolSpacing;
    } else if (!symbol_.isEmpty()) {
        Symbols::draw(p, QRectF(x, r.top(), labelPx, r.height()), symbol_, labelPx, fg);
        x += labelPx + symbolSpacing;
    }
    p.setFont(font());
    p.setPen(fg);
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
    // Drops the press scale. The opacity was set before the save, so it still applies to the focus
    // ring.
    p.restore();
    paintFocusRing(p);
}

void BrandButton::paintFocusRing(QPainter& painter) const {
    FocusRing::paintIfFocused(painter, this, QRectF(rect()), BrandPainter::cornerRadius);
}

} // namespace vt
