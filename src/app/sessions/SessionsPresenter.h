#pragma once

#include "model/ReadySummary.h"
#include "model/SessionRow.h"
#include "sessions/SessionCells.h"

#include "money/DisplayCurrency.h"
#include "sessions/SessionSource.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace vt {

// The Sessions page's rules for texts, orders and filters, as plain functions
// of the model's values and the page's own state (no widgets), so that every
// rule is tested headless.
class SessionsPresenter {
public:
    using Ids = std::set<std::filesystem::path>;

    // ---- order ----------------------------------------------------------
    enum class SortColumn { modified, estimateHigh };
    struct SortKey {
        SortColumn column = SortColumn::modified;
        bool ascending = true;
        friend bool operator==(const SortKey&, const SortKey&) = default;
    };
    using SortOrder = std::vector<SortKey>;

    // Last active, newest first.
    static SortOrder defaultSortOrder();
    // A header click: the first column flips; another column moves to the
    // front, ascending.
    static SortOrder sortClicked(SortOrder order, SortColumn column);
    // <0, 0, >0 by the keys in order; 0 when every key finds the rows equal.
    static int compare(const SessionRow& a, const SessionRow& b, const SortOrder& order);
    // Whether a change from `before` to `after` can move the row under `order`.
    static bool sortKeysDiffer(const SessionRow& before, const SessionRow& after, const SortOrder& order);

    // ---- rows shown -----------------------------------------------------
    // The identity's title, else the file name without its extension.
    static QString displayTitle(const SessionRow& row);
    // Source · "<n> messages" · "Subagent" · project, each when it applies.
    static QString rowSubtitle(const SessionRow& row, const QLocale& locale = QLocale());
    // Case-insensitive, accents significant, both sides NFC; an empty
    // needle matches everything.
    static bool containsText(const QString& haystack, const QString& needle);
    static bool matchesSearch(const SessionRow& row, const QString& search);
    static bool passesFilter(const SessionRow& row, const std::optional<SessionSource>& filter);
    // Positions in `visible` of the rows shown, in display order (stable).
    static std::vector<int> shownOrder(const std::vector<SessionRow>& visible,
                                       const std::optional<SessionSource>& filter, const QString& search,
                                       const SortOrder& order);

    // ---- what the choice means -----------------------------------------
    static std::vector<SessionRow> chosen(const std::vector<SessionRow>& shown, const Ids& selection);
    static std::vector<SessionRow> sendable(const std::vector<SessionRow>& chosen);
    static std::vector<SessionRow> flagged(const std::vector<SessionRow>& chosen);
    static Ids eligibleIDs(const std::vector<SessionRow>& shown);
    static bool isEligible(const SessionRow& row);
    static std::optional<SessionRow> inspected(const std::vector<SessionRow>& shown, const Ids& selection);
    static Ids ids(const std::vector<SessionRow>& rows);

    // What the choice among the shown rows adds up to, in one pass and
    // without copies: the counts the header shows and the picked rows'
    // estimate (chosen, sendable, known, eligible and above 0).
    struct Choice {
        std::size_t chosen = 0;
        std::size_t sendable = 0;
        std::size_t flagged = 0;
        bool picked = false;
        int64_t low = 0;
        int64_t high = 0;
        void add(const SessionRow& row);
    };

    // ---- header ---------------------------------------------------------
    // Where nothing is priced (the demo), rows listed and none chosen say so
    // in place of what is ready.
    static QString pageSubtitle(bool scanning, bool visibleEmpty, const std::vector<SessionRow>& chosen,
                                const ReadySummary& ready, const DisplayCurrency& display,
                                SessionCells::Pricing pricing = SessionCells::Pricing::asked);
    static QString pageSubtitle(bool scanning, bool visibleEmpty, const Choice& chosen, const ReadySummary& ready,
                                const DisplayCurrency& display,
                                SessionCells::Pricing pricing = SessionCells::Pricing::asked);
    // What a screen reader is told when the user's choice changes: the
    // whole choice, as the subtitle words it, or that nothing is chosen.
    static QString choiceAnnouncement(const Choice& chosen, const DisplayCurrency& display);
    static QString sendLabel(bool uploading, std::size_t sendableCount, std::size_t flaggedCount);
    static bool sendEnabled(bool uploading, std::size_t sendableCount, std::size_t flaggedCount);

    struct SendAction {
        bool confirm = false;  // flagged rows only: ask first
        Ids urls;              // otherwise: send these, flagged rows not allowed
    };
    static SendAction sendAction(const std::vector<SessionRow>& sendable, const std::vector<SessionRow>& flagged);

    // ---- context menu ---------------------------------------------------
    // The chosen rows when the clicked row is one of them, else the clicked
    // row alone; nothing over empty space.
    static Ids contextTargets(const std::optional<std::filesystem::path>& clicked, const Ids& chosenIds);
    static bool contextSendEnabled(const std::vector<SessionRow>& rows, const Ids& targets);

    // ---- chips ----------------------------------------------------------
    struct Chip {
        QString title;
        int count = 0;
        bool selected = false;
        std::optional<SessionSource> source;  // none: "All"
        friend bool operator==(const Chip&, const Chip&) = default;
    };
    static std::vector<Chip> chips(int visibleCount, const std::set<SessionSource>& enabled,
                                   const std::optional<SessionSource>& filter,
                                   const std::function<int(SessionSource)>& countFor);
    // The filter after a click on the chip of `chip` (none: "All").
    static std::optional<SessionSource> chipClicked(const std::optional<SessionSource>& filter,
                                                    const std::optional<SessionSource>& chip);

    // ---- empty table and footer ----------------------------------------
    struct EmptyState {
        enum class Kind { reading, notLooking, noMatches, noSessions, noSourceSessions };
        Kind kind = Kind::reading;
        QString symbol;
        QString title;
        QString message;
    };
    static EmptyState emptyState(bool scanning, bool noEnabledSources, const QString& search,
                                 const std::optional<SessionSource>& filter);
    // Where nothing is priced (the demo), why, and how to have prices.
    static QString footerNote(const DisplayCurrency& display,
                              SessionCells::Pricing pricing = SessionCells::Pricing::asked);

    static QString sourceLabel(SessionSource source);
};

}  // namespace vt
