/*
 * Shows read-only, selectable text at exactly the height its wrapped lines need. A new text or a
 * resize leads to fitHeight, which has heightForWidth measure a copy of the document and then
 * fixes the widget's height. Colour goes its own way: applyColor writes it into the palette at
 * construction and again when Appearance reports a change.
 */
#include "theme/SelectableWrapText.h"

#include "theme/Accessibility.h"
#include "theme/Appearance.h"
#include "theme/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>

namespace vt {

SelectableWrapText::SelectableWrapText(const QString& text, qreal px, const BrandColor& color, QWidget* parent)
    : QTextEdit(parent), color_(color) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setAcceptRichText(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setFont(Fonts::font(px));
    // Qt's default document margin would indent the text and add to the measured height.
    document()->setDocumentMargin(0);
    setViewportMargins(0, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(1);  // wraps rather than widening its column
    setTabChangesFocus(true);  // Tab moves on; the text is only read
    // The viewport passes the focus on to the text: to assistive technology
    // it would be a second, unnamed element holding it.
    Accessibility::hide(viewport());
    applyColor();
    connect(&Appearance::instance(), &Appearance::changed, this, [this] { applyColor(); });
    // Comes last because it measures the text with the font, margins and wrapping set above.
    setPlainValue(text);
}

// The accessible name is the text itself, so both change here; a bare setPlainText would leave the
// old name behind.
void SelectableWrapText::setPlainValue(const QString& text) {
    setPlainText(text);
    setAccessibleName(text);
    fitHeight();
}

int SelectableWrapText::heightForWidth(int width) const {
    // Measures a clone, since setting the width on the live document would lay out the shown text
    // again for a width a layout is only trying out. The clone has no parent, so it is deleted
    // here.
    QTextDocument* doc = document()->clone();
    doc->setTextWidth(width);
    // Rounds up: 33.2 becomes 34, where cutting it to 33 would clip the last line.
    const int height = static_cast<int>(std::ceil(doc->size().height()));
    delete doc;
    return std::max(height, QFontMetrics(font()).height());
}

QSize SelectableWrapText::sizeHint() const {
    // The spare pixel keeps a single line from wrapping at its own hinted width.
    const int width = QFontMetrics(font()).horizontalAdvance(toPlainText()) + 1;
    return {width, heightForWidth(width)};
}

QSize SelectableWrapText::minimumSizeHint() const {
    return {1, QFontMetrics(font()).height()};
}

void SelectableWrapText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void SelectableWrapText::wheelEvent(QWheelEvent* event) {
    // An ignored wheel event passes on to the parent; accepting it would stop the scrolling while
    // the pointer is over the text.
    event->ignore();
}

// The widget is exactly as tall as the lines at its current width.
void SelectableWrapText::fitHeight() {
    const int wanted = heightForWidth(std::max(1, width()));
    // The check ends the cycle with resizeEvent: the resize caused by setFixedHeight finds the
    // same width, wants the same height and changes nothing.
    if (minimumHeight() != wanted || maximumHeight() != wanted) setFixedHeight(wanted);
}

void SelectableWrapText::applyColor() {
    QPalette p = palette();
    const QColor c = color_.color();
    // Covers all three groups so that the text keeps its colour when the window loses focus or the
    // widget is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, c);
        p.setColor(group, QPalette::Base, Qt::transparent);
    }
    setPalette(p);
}

}  // namespace vt
