#include "theme/QuotedQuery.h"

#include <QTextBoundaryFinder>

namespace vt {

QString QuotedQuery::shown(const QString& query) {
    // Room for the kept characters however many code units each takes; the
    // rest is never looked at, so the cost does not grow with the paste.
    constexpr int window = maxCharacters * 8;
    QString head = query.left(window);
    // Line breaks and tabs read as spaces: the sentence stays on its lines.
    for (QChar& c : head)
        if (c.isSpace()) c = QLatin1Char(' ');
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    int kept = 0;
    qsizetype end = 0;
    while (kept < maxCharacters) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0) break;
        end = next;
        ++kept;
    }
    const bool cut = end < head.size() || query.size() > head.size();
    return cut ? head.left(end) + QStringLiteral("…") : head;
}

}  // namespace vt
