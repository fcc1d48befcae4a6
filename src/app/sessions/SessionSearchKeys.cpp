/*
 * Keeps a folded title and project per model row so that a search compares ready-made texts.
 * update() has to follow each change of the row list, since keys are matched to rows by position
 * and matches() reads them by the same index. fold() must be applied to the needle too, or upper
 * case and differently composed letters would not be found.
 */
#include "sessions/SessionSearchKeys.h"

#include "sessions/SessionsPresenter.h"

#include <algorithm>

namespace vt {

namespace {

const std::optional<std::string>& titleOf(const SessionRow& row) {
    // Static, because the function returns a reference and a local empty value would be gone by
    // then.
    static const std::optional<std::string> none;
    return row.identity ? row.identity->title : none;
}

}  // namespace

QString SessionSearchKeys::fold(const QString& text) {
    // Plain ASCII, most titles: already NFC, and folding is lowering.
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    if (std::all_of(units, units + size, [](char16_t unit) { return unit < 0x80; })) {
        QString out(size, Qt::Uninitialized);
        QChar* to = out.data();
        // Only A to Z move, by 32: 'A' is 65 and becomes 97, 'a'. Digits and signs are copied.
        for (qsizetype i = 0; i < size; ++i)
            to[i] = QChar(units[i] >= u'A' && units[i] <= u'Z' ? char16_t(units[i] + 32) : units[i]);
        return out;
    }
    // Code point by code point, as Qt's case-insensitive search compares;
    // QString::toCaseFolded would expand a few letters (ß) that it does not.
    const QString normal = text.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(normal.size());
    const qsizetype length = normal.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = normal.at(i).unicode();
        // A valid pair is folded as one code point and the extra step skips its low half; a lone
        // surrogate falls through and is handled as a single unit.
        if (QChar::isHighSurrogate(unit) && i + 1 < length && QChar::isLowSurrogate(normal.at(i + 1).unicode())) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, normal.at(i + 1).unicode()));
            if (QChar::requiresSurrogates(folded)) {
                out += QChar(QChar::highSurrogate(folded));
                out += QChar(QChar::lowSurrogate(folded));
            } else {
                out += QChar(static_cast<char16_t>(folded));
            }
            ++i;
            continue;
        }
        out += QChar(unit).toCaseFolded();
    }
    return out;
}

// The made flag keeps a new, empty key from passing as current for a row with an empty location
// and no title.
bool SessionSearchKeys::current(const Key& key, const SessionRow& row) {
    return key.made && key.url == row.session.url.native() && key.title == titleOf(row);
}

SessionSearchKeys::Key SessionSearchKeys::make(const SessionRow& row) {
    const std::string project = row.project();
    return Key{true, row.session.url.native(), titleOf(row), fold(SessionsPresenter::displayTitle(row)),
               project.empty() ? QString() : fold(QString::fromStdString(project))};
}

void SessionSearchKeys::update(const std::vector<SessionRow>& rows) {
    // Surplus keys drop off and new ones start unmade. A row inserted at the front shifts the
    // rest, so their keys are made again.
    keys_.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!current(keys_[i], rows[i])) keys_[i] = make(rows[i]);
    }
}

void SessionSearchKeys::update(int index, const SessionRow& row) {
    if (index < 0 || static_cast<size_t>(index) >= keys_.size()) return;
    Key& key = keys_[static_cast<size_t>(index)];
    if (!current(key, row)) key = make(row);
}

// The index is not checked and must be below size(). Title and project are searched apart, so a
// needle cannot match across the two.
bool SessionSearchKeys::matches(int index, const QString& foldedNeedle) const {
    const Key& key = keys_[static_cast<size_t>(index)];
    return key.titleKey.contains(foldedNeedle) || (!key.projectKey.isEmpty() && key.projectKey.contains(foldedNeedle));
}

}  // namespace vt
