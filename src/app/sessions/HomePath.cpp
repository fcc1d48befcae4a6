/*
 * Scans the path from left to right for the home folder and copies everything else through
 * unchanged.
 */
#include "sessions/HomePath.h"

namespace vt {

QString HomePath::abbreviate(const QString& path, QString home) {
    while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) home.chop(1);
    if (home.size() <= 1) return path;
    QString out;
    qsizetype from = 0;
    while (from <= path.size()) {
        const qsizetype at = path.indexOf(home, from);
        if (at < 0) break;
        const qsizetype end = at + home.size();
        const bool startsComponent = home.startsWith(QLatin1Char('/')) || at == 0 || path[at - 1] == QLatin1Char('/');
        const bool endsComponent = end == path.size() || path[end] == QLatin1Char('/');
        if (startsComponent && endsComponent) {
            out += QStringView(path).mid(from, at - from);
            out += QLatin1Char('~');
            from = end;
        } else {
            // A match that is only part of a name is passed over by one character and the search
            // goes on: with home /home/a, /home/ab/x stays whole because b follows the match.
            out += QStringView(path).mid(from, at + 1 - from);
            from = at + 1;
        }
    }
    out += QStringView(path).mid(from);
    return out;
}

}  // namespace vt
