/*
 * Shows capitals but keeps the text as given for caption() and the accessible name; setCaption
 * updates all three together.
 */
#include "theme/Eyebrow.h"

#include "theme/Brand.h"
#include "theme/Fonts.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vt {

Eyebrow::Eyebrow(const QString& text, QWidget* parent) : BrandLabel(QString(), 11, Fonts::semibold, Brand::mutedText, parent) {
    setPixelFont(11, Fonts::semibold, 0.8);
    setCaption(text);
}

void Eyebrow::setCaption(const QString& text) {
    caption_ = text;
    setText(upperCased(text));
    setAccessibleName(text);
}

QString Eyebrow::upperCased(const QString& text) {
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    s.toUpper(icu::Locale::getRoot());
    // The length is taken from the result, since upper-casing can lengthen text: "straße" (6)
    // becomes "STRASSE" (7).
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

} // namespace vt
