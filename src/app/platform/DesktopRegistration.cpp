#include "platform/DesktopRegistration.h"

#include "platform/MimeAppsList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcRegistration, "vt.registration")

// Packaged with the program (packaging/vellumtide.desktop and the hicolor icons).
constexpr auto templatePath = ":/vellumtide-desktop/vellumtide.desktop";
constexpr auto iconFolder = ":/vellumtide-desktop/icons";
constexpr int updateDatabaseLimitMs = 10'000;

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// mimeapps.list byte for byte (its other lines may be in any encoding); an
// empty text when there is none, nothing when it is there but unreadable.
std::optional<QString> readBytes(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) return QString::fromLatin1(file.readAll());
    if (QFileInfo::exists(path)) return std::nullopt;
    return QString();
}

// An XDG base folder: the variable when it names an absolute path, else the
// default under the home folder.
QString xdgFolder(const char* variable, const QString& home, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return home.isEmpty() ? QString() : QDir(home).filePath(fallback);
}

QStringList withoutExec(const QString& text) {
    QStringList kept;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("Exec="))) kept.append(line);
    return kept;
}

class Writer {
public:
    explicit Writer(DesktopRegistration::Outcome& outcome) : outcome_(outcome) {}

    // Writes `content` to `path` atomically unless it holds exactly that
    // already. A link (a managed dotfile, say) is written through.
    bool writeIfChanged(const QString& path, const QByteArray& content) {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return false;
        const QFileInfo info(path);
        const QString target = info.isSymLink() && QFileInfo::exists(info.canonicalFilePath())
                                   ? info.canonicalFilePath() : path;
        QSaveFile file(target);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
            file.write(content) != content.size() || !file.commit()) {
            failed(path, file.errorString());
            return false;
        }
        outcome_.written.append(path);
        return true;
    }

    // Points the link at `path` to `target` unless it does already; false
    // when the link cannot be made.
    bool linkIfChanged(const QString& path, const QString& target) {
        if (QFileInfo(path).isSymLink() && QFile::symLinkTarget(path) == target) return true;
        const std::filesystem::path link = path.toStdString();
        const std::filesystem::path fresh = link.string() + ".new";
        std::error_code error;
        std::filesystem::create_directories(link.parent_path(), error);
        std::filesystem::remove(fresh, error);
        std::filesystem::create_symlink(target.toStdString(), fresh, error);
        if (!error) std::filesystem::rename(fresh, link, error);
        if (error) {
            std::filesystem::remove(fresh, error);
            return false;
        }
        outcome_.written.append(path);
        return true;
    }

    void failed(const QString& path, const QString& why) {
        if (outcome_.refused.isEmpty()) outcome_.refused = QStringLiteral("cannot write %1: %2").arg(path, why);
    }

private:
    DesktopRegistration::Outcome& outcome_;
};

// Keeps the menu's MIME cache in step, as installing an entry does; desktops
// without the tool read the entries themselves.
void updateDesktopDatabase(const QString& folder) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (tool.isEmpty()) return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(tool, {QStringLiteral("-q"), folder});
    if (!process.waitForFinished(updateDatabaseLimitMs)) process.kill();
}

}  // namespace

DesktopRegistration::Places DesktopRegistration::Places::current() {
    Places places;
    places.program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString home = qEnvironmentVariable("HOME");
    const bool hasHome = QDir::isAbsolutePath(home) && QDir::cleanPath(home) != QLatin1String("/");
    places.dataHome = xdgFolder("XDG_DATA_HOME", hasHome ? home : QString(), QStringLiteral(".local/share"));
    places.configHome = xdgFolder("XDG_CONFIG_HOME", hasHome ? home : QString(), QStringLiteral(".config"));
    return places;
}

bool DesktopRegistration::needsQuotes(const QString& path) {
    // The characters the entry format reserves, and % (which would have to
    // be doubled).
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#`()%");
    return std::any_of(path.begin(), path.end(), [](QChar c) { return reserved.contains(c); });
}

QString DesktopRegistration::launcherPath(const QString& dataHome) {
    return dataHome + QLatin1String("/Vellumtide/launcher/vellumtide");
}

QString DesktopRegistration::execValue(const QString& program) {
    for (const QChar c : program)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return {};
    // A path that needs no quotes goes in as it stands: xdg-open without a
    // known desktop (window managers, and the browsers that hand it custom
    // schemes there) runs the first word of Exec literally, quotes and all.
    if (!needsQuotes(program)) return program + QLatin1String(" %u");
    // Inside the double quotes \ " ` $ take a backslash and % is doubled; then
    // the value as a whole escapes its backslashes once more.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%')) quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1String("\" %u");
}

QString DesktopRegistration::entryText(const QString& program) {
    QString text;
    const QString packaged = readAll(QString::fromLatin1(templatePath));
    for (const QString& line : packaged.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        text += (line.startsWith(QLatin1String("Exec=")) ? QLatin1String("Exec=") + execValue(program) : line) +
                QLatin1Char('\n');
    return text + QLatin1String(ownerMark) + QLatin1Char('\n');
}

bool DesktopRegistration::isOwnEntry(const QString& text) {
    if (text.split(QLatin1Char('\n')).contains(QLatin1String(ownerMark))) return true;
    return withoutExec(text) == withoutExec(readAll(QString::fromLatin1(templatePath)));
}

DesktopRegistration::Outcome DesktopRegistration::apply(const Places& places) {
    Outcome outcome;
    if (places.dataHome.isEmpty() || places.configHome.isEmpty()) {
        outcome.refused = QStringLiteral("no home folder");
        return outcome;
    }
    if (places.program.isEmpty() || execValue(places.program).isEmpty()) {
        outcome.refused = QStringLiteral("the program's path cannot be named in a desktop entry");
        return outcome;
    }
    const QString applications = QDir(places.dataHome).filePath(QStringLiteral("applications"));
    const QString entry = QDir(applications).filePath(QLatin1String(entryName));
    if (QFileInfo::exists(entry) && !isOwnEntry(readAll(entry))) {
        outcome.refused = QStringLiteral("%1 was not written by Vellumtide").arg(entry);
        return outcome;
    }

    Writer writer(outcome);
    for (QDirIterator icons(QString::fromLatin1(iconFolder), QDir::Files, QDirIterator::Subdirectories);
         icons.hasNext();) {
        const QString icon = icons.next();
        // ":/…/icons/hicolor/16x16/apps/vellumtide.png" -> "<data>/icons/hicolor/16x16/apps/vellumtide.png"
        const QString target = places.dataHome + QLatin1String("/icons") + icon.mid(qsizetype(qstrlen(iconFolder)));
        QFile source(icon);
        if (source.open(QIODevice::ReadOnly)) writer.writeIfChanged(target, source.readAll());
    }
    // A program whose path would need quotes is run through a link at a
    // fixed place that needs none, where there is one.
    QString runs = places.program;
    if (const QString launcher = launcherPath(places.dataHome);
        needsQuotes(places.program) && !needsQuotes(launcher) && writer.linkIfChanged(launcher, places.program))
        runs = launcher;
    if (writer.writeIfChanged(entry, entryText(runs).toUtf8())) updateDesktopDatabase(applications);

    const QString mimeapps = QDir(places.configHome).filePath(QStringLiteral("mimeapps.list"));
    const std::optional<QString> defaults = readBytes(mimeapps);
    if (!defaults) {
        writer.failed(mimeapps, QStringLiteral("it cannot be read"));
        return outcome;
    }
    if (const auto text = MimeAppsList::withDefault(*defaults, QLatin1String(scheme), QLatin1String(entryName)))
        writer.writeIfChanged(mimeapps, text->toLatin1());
    return outcome;
}

void DesktopRegistration::startInBackground() {
    QThreadPool::globalInstance()->start([] {
        const Outcome outcome = apply(Places::current());
        if (!outcome.refused.isEmpty())
            qCWarning(lcRegistration) << "desktop registration:" << outcome.refused;
        else if (!outcome.written.isEmpty())
            qCInfo(lcRegistration) << "registered with the desktop:" << outcome.written.join(QLatin1String(", "));
    });
}

}  // namespace vt
