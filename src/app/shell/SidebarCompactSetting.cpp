/*
 * Keeps one boolean in a small JSON file: read once at construction, then held in memory while
 * changes are written on a single background thread. setCompact() updates the value, queues the
 * write and emits its signal without waiting for the disk; flush() blocks until the queued writes
 * have ended.
 */
#include "shell/SidebarCompactSetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcShellSettings, "vt.shell.settings")

// Settings files are a few bytes; anything large is not ours.
constexpr qint64 maxFileBytes = 64 * 1024;

void write(const QString& file, bool compact) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The old file stays in place until commit() succeeds, so a failed write doesn't destroy the
    // saved setting.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        qCWarning(lcShellSettings) << "cannot write" << file << out.errorString();
        return;
    }
    QJsonObject object;
    object.insert(QLatin1String(SidebarCompactSetting::key), compact);
    out.write(QJsonDocument(object).toJson());
    if (!out.commit()) qCWarning(lcShellSettings) << "cannot write" << file << out.errorString();
}
}  // namespace

SidebarCompactSetting::SidebarCompactSetting(QString file, QObject* parent) : QObject(parent), file_(std::move(file)) {
    writer_.setMaxThreadCount(1);  // writes land in the order they were made
    QFile in(file_);
    // A missing, unreadable or oversized file leaves compact_ at its initial value.
    if (in.open(QIODevice::ReadOnly) && in.size() <= maxFileBytes) compact_ = parse(in.readAll());
}

SidebarCompactSetting::~SidebarCompactSetting() {
    flush();
}

// Only a JSON true counts: the string "true", the number 1, a missing key and malformed JSON give
// false.
bool SidebarCompactSetting::parse(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) return false;
    const QJsonValue value = document.object().value(QLatin1String(key));
    return value.isBool() && value.toBool();
}

void SidebarCompactSetting::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    (void)QtConcurrent::run(&writer_, [file = file_, compact] { write(file, compact); });
    emit compactChanged(compact);
}

void SidebarCompactSetting::flush() {
    writer_.waitForDone();
}

}  // namespace vt
