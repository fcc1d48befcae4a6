/*
 * Works out what the source cards show, apart from the widgets. localCard() gathers a local
 * source's name, badge, folders and enabled states into one value, using localBadge() and
 * folderList(). The other functions stand alone: they look for a folder on disk, count submissions
 * by source and word the sent badge and store help. Only existsAt(), and firstExisting() when
 * given no test of its own, touch the disk.
 */
#include "sources/SourcesPresenter.h"

#include "sessions/HomePath.h"
#include "sources/SourcesStrings.h"
#include "theme/Platform.h"

#include <QStringList>

#include <system_error>

namespace vt::SourcesPresenter {

namespace S = SourcesStrings;

Badge localBadge(bool enabled, bool folderFound, int count) {
    // Off wins over a missing folder, and the count matters only when the source is on and its
    // folder was found.
    if (!enabled) return {S::badgeOff, QStringLiteral("pause.circle"), Badge::Tone::muted};
    if (!folderFound) return {S::badgeNotFound, QStringLiteral("questionmark.circle"), Badge::Tone::muted};
    // Only exactly 1 takes the singular; 0 uses the plural form.
    const QString& form = count == 1 ? S::sessionCountOne : S::sessionCountMany;
    return {form.arg(count), QStringLiteral("tray.full"), Badge::Tone::good};
}

QString folderList(const std::vector<std::filesystem::path>& folders, const QString& home) {
    QStringList lines;
    for (const auto& folder : folders) lines << HomePath::abbreviate(QString::fromStdString(folder.string()), home);
    return lines.join(QLatin1Char('\n'));
}

LocalCard localCard(const LocalInput& input) {
    LocalCard card;
    card.source = input.source;
    card.platformKey = QString::fromUtf8(rawValue(input.source));
    card.label = QString::fromUtf8(label(input.source));
    // The platform's label replaces the source's own when the key is known; otherwise that label
    // stays and the blurb is empty.
    if (const Platform* platform = Platform::find(card.platformKey)) {
        card.label = platform->label;
        card.blurb = platform->blurb;
    }
    card.symbol = Platform::symbolFor(card.platformKey);
    card.enabled = input.enabled;
    card.badge = localBadge(input.enabled, input.folderFound, input.count);
    card.folders = folderList(input.folders, input.home);
    // Has to follow the lookup above, so the switch is named with the final label.
    card.switchName = S::switchName.arg(card.label);
    card.viewEnabled = input.enabled;
    card.showEnabled = input.folderFound;
    // A source that is off is dimmed to 0.7, and MacSourceCard fades to this value.
    card.opacity = input.enabled ? 1.0 : 0.7;
    return card;
}

bool existsAt(const std::filesystem::path& path) {
    // The error_code form does not throw, so a folder that cannot be examined counts as absent.
    // Links are followed, so a dangling one is absent too.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status);
}

// The order of folders is the order of preference, as the first match wins. An empty exists
// function falls back to existsAt().
std::optional<std::filesystem::path> firstExisting(const std::vector<std::filesystem::path>& folders,
                                                   const std::function<bool(const std::filesystem::path&)>& exists) {
    for (const auto& folder : folders) {
        if (exists ? exists(folder) : existsAt(folder)) return folder;
    }
    return std::nullopt;
}

int sentCount(const std::vector<Submission>& submissions, const QString& key) {
    const std::string wanted = key.toStdString();
    int count = 0;
    for (const auto& submission : submissions) {
        if (submission.source == wanted) ++count;
    }
    return count;
}

// Nothing sent gives no badge at all. With hasMore, the count covers only what is loaded so far,
// so another wording is used.
std::optional<QString> sentBadge(int sent, bool hasMore) {
    if (sent <= 0) return std::nullopt;
    return (hasMore ? S::sentCountMore : S::sentCount).arg(sent);
}

QString storeHelp(const QString& logo) {
    // Any logo other than "chrome" gets the Firefox store's name.
    return S::storeHelp.arg(logo == QLatin1String("chrome") ? S::chromeStore : S::firefoxStore);
}

}  // namespace vt::SourcesPresenter
