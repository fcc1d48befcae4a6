#include "platform/MimeAppsList.h"

#include <QStringList>

namespace vt {

namespace {

bool isGroupHeader(const QString& line) {
    return line.startsWith(QLatin1Char('['));
}

// The value of a "key=value" line for this key (blanks around "=" allowed, as
// desktop files allow them), or nothing when the line sets another key.
std::optional<QString> valueFor(const QString& line, const QString& key) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0 || line.left(equals).trimmed() != key) return std::nullopt;
    return line.mid(equals + 1).trimmed();
}

QString firstEntry(const QString& value) {
    const QStringList entries = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return entries.isEmpty() ? QString() : entries.first().trimmed();
}

struct Found {
    qsizetype header = -1;   // the group's header line
    qsizetype lastLine = -1; // its last non-blank line
    qsizetype key = -1;      // the key's line in it
};

Found find(const QStringList& lines, const QString& type) {
    Found found;
    bool inGroup = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (isGroupHeader(line)) {
            if (inGroup) break;  // the end of the group; a repeated one is not read
            inGroup = found.header < 0 && line.trimmed() == QLatin1String(MimeAppsList::group);
            if (inGroup) found.lastLine = found.header = i;
            continue;
        }
        if (!inGroup) continue;
        if (!line.trimmed().isEmpty()) found.lastLine = i;
        if (found.key < 0 && valueFor(line, type)) found.key = i;
    }
    return found;
}

}  // namespace

std::optional<QString> MimeAppsList::defaultFor(const QString& text, const QString& type) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    const Found found = find(lines, type);
    if (found.key < 0) return std::nullopt;
    const QString entry = firstEntry(*valueFor(lines[found.key], type));
    return entry.isEmpty() ? std::nullopt : std::optional<QString>(entry);
}

std::optional<QString> MimeAppsList::withDefault(const QString& text, const QString& type, const QString& entry) {
    if (defaultFor(text, type) == entry) return std::nullopt;
    QStringList lines = text.split(QLatin1Char('\n'));
    // split() leaves an empty last piece for a text ending in a line feed.
    const bool endedWithLineFeed = !text.isEmpty() && text.endsWith(QLatin1Char('\n'));
    if (endedWithLineFeed) lines.removeLast();
    const QString line = type + QLatin1Char('=') + entry;
    const Found found = find(lines, type);
    if (found.key >= 0) {
        lines[found.key] = line;
    } else if (found.header >= 0) {
        lines.insert(found.lastLine + 1, line);
    } else {
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        if (!lines.isEmpty()) lines.append(QString());
        lines.append(QLatin1String(group));
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace vt
