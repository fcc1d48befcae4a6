#pragma once

#include "service/Submission.h"
#include "sessions/SessionSource.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vt {

// What the Sources page shows, worked out from plain values (no widgets).
namespace SourcesPresenter {

struct Badge {
    enum class Tone { muted, good };
    QString text;
    QString symbol;
    Tone tone = Tone::muted;
    friend bool operator==(const Badge&, const Badge&) = default;
};

// One local source's card.
struct LocalCard {
    SessionSource source = SessionSource::codex;
    QString platformKey;
    QString symbol;
    QString label;
    QString blurb;
    bool enabled = false;
    Badge badge;
    QString folders;       // one per line, home written as "~"
    QString switchName;    // the switch's accessible name
    bool viewEnabled = false;
    bool showEnabled = false;
    double opacity = 1.0;
};

struct LocalInput {
    SessionSource source = SessionSource::codex;
    bool enabled = false;
    bool folderFound = false;  // one of the source's folders exists
    int count = 0;             // listed sessions of the source
    std::vector<std::filesystem::path> folders;
    QString home;
};

LocalCard localCard(const LocalInput& input);
Badge localBadge(bool enabled, bool folderFound, int count);

// Every folder in order, the home folder written as "~" at path boundaries.
QString folderList(const std::vector<std::filesystem::path>& folders, const QString& home);

// The first folder at whose path anything exists (an empty folder or a file
// count); a path that cannot be reached counts as missing.
std::optional<std::filesystem::path> firstExisting(
    const std::vector<std::filesystem::path>& folders,
    const std::function<bool(const std::filesystem::path&)>& exists = {});
bool existsAt(const std::filesystem::path& path);

// Submissions loaded so far whose source is exactly this platform key.
int sentCount(const std::vector<Submission>& submissions, const QString& key);
// "<n> sent", "<n>+ sent" while more pages exist, nothing for 0.
std::optional<QString> sentBadge(int sent, bool hasMore);
// The help text of a store link by its logo key ("chrome" or any other).
QString storeHelp(const QString& logo);

}  // namespace SourcesPresenter

}  // namespace vt
