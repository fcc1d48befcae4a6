/*
 * Overrides how Fusion draws framed text fields and passes everything else through. A field's
 * panel is filled first and its frame drawn over it, as a focus ring or a plain edge depending on
 * the state. The text rectangle is narrowed separately to match.
 */
#include "theme/BrandStyle.h"

#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace vt {

namespace {
// Room between a text field's edge and its text, beyond Fusion's own.
constexpr int fieldTextInset = 4;
}  // namespace

// The proxy style takes ownership of the Fusion style created here.
BrandStyle::BrandStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

BrandStyle* BrandStyle::create() {
    return new BrandStyle;
}

void BrandStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const QRectF r(option->rect);
    // A line width of 0 means a field without a frame, which is left to Fusion.
    if (element == PE_PanelLineEdit && frame && frame->lineWidth > 0) {
        BrandPainter::fill(*painter, r, BrandPainter::cornerRadius, option->palette.color(QPalette::Base));
        // Goes through proxy() and comes back to the frame branch below, so a style wrapped around
        // this one can still replace the frame.
        proxy()->drawPrimitive(PE_FrameLineEdit, option, painter, widget);
        return;
    }
    if (element == PE_FrameLineEdit) {
        if (option->state & State_HasFocus)
            FocusRing::paint(*painter, r, BrandPainter::cornerRadius);
        else
            BrandPainter::strokeInside(*painter, r, BrandPainter::cornerRadius, fieldEdge.color());
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QRect BrandStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    const QRect r = QProxyStyle::subElementRect(element, option, widget);
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // Insets 4 on the left and 2 on the right, so contents 100 wide become 94.
    if (element == SE_LineEditContents && frame && frame->lineWidth > 0)
        return r.adjusted(fieldTextInset, 0, -fieldTextInset / 2, 0);
    return r;
}

}  // namespace vt
