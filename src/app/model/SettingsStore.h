#pragma once

#include "model/CurrencyPreference.h"
#include "sessions/SessionSource.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace vt {

// The user's settings as one typed JSON object in a file. Read once when made;
// every assignment updates the object and hands a snapshot to one background
// writer, which replaces the file atomically (QSaveFile), so the GUI thread
// never waits on the disk. Later snapshots supersede earlier ones that are not
// written yet. A missing file, a file that is not a JSON object, or a value of
// the wrong type reads as absent, and the defaults apply; a file that is not a
// JSON object is kept as "settings.json.corrupt-<UTC time>" before the first
// write replaces it.
class SettingsStore {
public:
    static constexpr const char* enabledSourcesKey = "enabledSources";
    static constexpr const char* showSubagentsKey = "showSubagents";
    static constexpr const char* currencyPreferenceKey = "currencyPreference";
    static constexpr const char* showMenuBarIconKey = "showMenuBarIcon";
    static constexpr const char* showBalanceInMenuBarKey = "showBalanceInMenuBar";
    static constexpr const char* keepRunningInMenuBarKey = "keepRunningInMenuBar";

    explicit SettingsStore(std::filesystem::path file);
    // Waits for the last write.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // All sources when absent or not an array of texts; unknown names dropped.
    std::set<SessionSource> enabledSources() const;
    bool showSubagents() const;                 // false when absent
    CurrencyPreference currencyPreference() const;  // usd only for exactly "usd"
    bool showMenuBarIcon() const;               // true when absent
    bool showBalanceInMenuBar() const;          // false when absent
    bool keepRunningInMenuBar() const;          // true when absent

    void setEnabledSources(const std::set<SessionSource>& sources);
    void setShowSubagents(bool value);
    void setCurrencyPreference(CurrencyPreference value);
    void setShowMenuBarIcon(bool value);
    void setShowBalanceInMenuBar(bool value);
    void setKeepRunningInMenuBar(bool value);

    // Untyped access for keys of other parts of the application.
    std::optional<bool> boolValue(const QString& key) const;
    void setBool(const QString& key, bool value);

    // Blocks until every assignment made so far is on disk (or failed).
    void flush();

private:
    // `damaged` is set when the file holds something that is not a JSON object.
    static QJsonObject readObject(const std::filesystem::path& file, bool* damaged);
    void store(const QString& key, const QJsonValue& value);
    void writerLoop(std::stop_token stop);
    bool writeFile(const QByteArray& bytes) const;

    std::filesystem::path file_;
    QJsonObject values_;  // GUI thread only

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<QByteArray> pending_;  // the newest snapshot not yet taken by the writer
    bool writing_ = false;
    bool keepDamaged_ = false;  // the file on disk is damaged and not yet kept aside
    std::jthread writer_;
};

}  // namespace vt
