/*
 * Keeps the settings as a JSON object in memory and saves it from a background thread. Getters
 * fall back to a default when a value is missing or has the wrong type. Setters go through
 * store(), which updates the object and leaves a complete snapshot for writerLoop(). The mutex
 * guards that snapshot and the writing flag, while the object itself has no lock and must stay on
 * one thread. One condition variable serves both directions: it tells the writer of new work and
 * flush() of finished work.
 */
#include "model/SettingsStore.h"

#include "service/CorruptFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <utility>

namespace vt {

namespace {

QString toQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file)
    : file_(std::move(file)) {
    bool damaged = false;
    values_ = readObject(file_, &damaged);
    keepDamaged_ = damaged;
    // Started last, because the loop uses the path and the damaged flag set above.
    writer_ = std::jthread([this](std::stop_token stop) { writerLoop(stop); });
}

// After the flush the writer is idle, so the stop ends its wait. The jthread's destructor then
// joins it, before the members it uses are destroyed, as it is declared last.
SettingsStore::~SettingsStore() {
    flush();
    writer_.request_stop();
}

QJsonObject SettingsStore::readObject(const std::filesystem::path& file, bool* damaged) {
    QFile input(toQString(file));
    // A file that cannot be opened reads as empty and leaves `damaged` untouched.
    if (!input.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = input.readAll();
    input.close();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject()) return document.object();
    // Blank content is not damage, but valid JSON of another shape is: "[1]" sets the flag, a file
    // of spaces does not.
    if (damaged) *damaged = !bytes.trimmed().isEmpty();
    return {};
}

// An empty array is a real choice and gives no sources. [1] gives all of them, since one item that
// is not text voids the whole list, while an array of only unknown names gives none.
std::set<SessionSource> SettingsStore::enabledSources() const {
    const std::set<SessionSource> all(allSessionSources.begin(), allSessionSources.end());
    const QJsonValue stored = values_.value(enabledSourcesKey);
    if (!stored.isArray()) return all;
    const QJsonArray array = stored.toArray();
    std::set<SessionSource> sources;
    for (const QJsonValue& item : array) {
        if (!item.isString()) return all;
        if (auto source = sessionSourceFromRawValue(item.toString().toStdString())) sources.insert(*source);
    }
    return sources;
}

bool SettingsStore::showSubagents() const {
    return boolValue(showSubagentsKey).value_or(false);
}

CurrencyPreference SettingsStore::currencyPreference() const {
    const QJsonValue stored = values_.value(currencyPreferenceKey);
    return stored.isString() && stored.toString() == QLatin1String("usd") ? CurrencyPreference::usd
                                                                           : CurrencyPreference::local;
}

bool SettingsStore::showMenuBarIcon() const {
    return boolValue(showMenuBarIconKey).value_or(true);
}

bool SettingsStore::showBalanceInMenuBar() const {
    return boolValue(showBalanceInMenuBarKey).value_or(false);
}

bool SettingsStore::keepRunningInMenuBar() const {
    return boolValue(keepRunningInMenuBarKey).value_or(true);
}

void SettingsStore::setEnabledSources(const std::set<SessionSource>& sources) {
    QJsonArray array;
    for (SessionSource source : sources) {
        const std::string_view raw = rawValue(source);
        // The length is passed along because a string_view need not end in a zero byte.
        array.append(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
    }
    store(enabledSourcesKey, array);
}

void SettingsStore::setShowSubagents(bool value) {
    setBool(showSubagentsKey, value);
}

void SettingsStore::setCurrencyPreference(CurrencyPreference value) {
    const std::string_view raw = rawValue(value);
    store(currencyPreferenceKey, QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
}

void SettingsStore::setShowMenuBarIcon(bool value) {
    setBool(showMenuBarIconKey, value);
}

void SettingsStore::setShowBalanceInMenuBar(bool value) {
    setBool(showBalanceInMenuBarKey, value);
}

void SettingsStore::setKeepRunningInMenuBar(bool value) {
    setBool(keepRunningInMenuBarKey, value);
}

std::optional<bool> SettingsStore::boolValue(const QString& key) const {
    const QJsonValue stored = values_.value(key);
    if (!stored.isBool()) return std::nullopt;
    return stored.toBool();
}

void SettingsStore::setBool(const QString& key, bool value) {
    store(key, value);
}

// Serializes on the calling thread, so the writer never sees the live object. Replacing a waiting
// snapshot loses nothing, as each holds every key: two quick changes may end in one write with
// both.
void SettingsStore::store(const QString& key, const QJsonValue& value) {
    values_.insert(key, value);
    QByteArray snapshot = QJsonDocument(values_).toJson(QJsonDocument::Indented);
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(snapshot);
    }
    changed_.notify_all();
}

void SettingsStore::flush() {
    std::unique_lock lock(mutex_);
    // Both conditions are needed: during a write the slot is already empty, yet the data is not on
    // disk.
    changed_.wait(lock, [this] { return !pending_ && !writing_; });
}

void SettingsStore::writerLoop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Leaves only once nothing is pending, so a stop never drops a write.
        if (!changed_.wait(lock, stop, [this] { return pending_.has_value(); })) return;
        QByteArray bytes = std::move(*pending_);
        pending_.reset();
        // Set under the same lock that emptied the slot, so flush() cannot see a gap between the
        // two.
        writing_ = true;
        // Cleared as it is read, so setting the file aside is tried at most once.
        const bool keepDamaged = std::exchange(keepDamaged_, false);
        // Unlocked during the disk work, so store() does not wait for it. A snapshot left
        // meanwhile is taken in the next round.
        lock.unlock();
        // The first write would replace a damaged file: keep it aside first,
        // as the ledger does with its own.
        if (keepDamaged && !CorruptFile::keepAside(file_))
            qWarning("Couldn't keep the damaged settings file %s aside", qPrintable(toQString(file_)));
        writeFile(bytes);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

bool SettingsStore::writeFile(const QByteArray& bytes) const {
    const QString path = toQString(file_);
    QDir().mkpath(toQString(file_.parent_path()));
    QSaveFile output(path);
    if (!output.open(QIODevice::WriteOnly)) {
        qWarning("Couldn't write the settings file %s", qPrintable(path));
        return false;
    }
    // A failed write needs no check here: QSaveFile remembers it and commit() then fails, leaving
    // the previous file in place.
    output.write(bytes);
    if (!output.commit()) {
        qWarning("Couldn't write the settings file %s", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace vt
