/*
 * Turns session rows, a set of selected ids and a few flags into the page's order, counts, texts
 * and button states. shownOrder() filters, searches and sorts the rows into positions. The shown
 * rows and the selection then give the chosen rows, and from these follow the sendable and flagged
 * subsets, the header text and the send action. Nothing is kept between calls, so the caller
 * passes the current filter, order and selection each time.
 */
#include "sessions/SessionsPresenter.h"

#include "sessions/SessionsStrings.h"
#include "theme/QuotedQuery.h"

#include <algorithm>
#include <numeric>

namespace vt {

namespace S = SessionsStrings;
using StateKind = SessionRow::State::Kind;

namespace {

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Needs only operator<. When neither side is smaller the result is 0, which lets compare() go on
// to the next key.
template <class T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

QString amountRange(const DisplayCurrency& display, int64_t low, int64_t high) {
    return QString::fromStdString(display.formatRange(low, high));
}

}  // namespace

// ---- order --------------------------------------------------------------

SessionsPresenter::SortOrder SessionsPresenter::defaultSortOrder() {
    return {SortKey{SortColumn::modified, false}};
}

// Earlier keys stay behind the new one as tie-breakers. From {modified descending}, a click on
// estimateHigh gives {estimateHigh ascending, modified descending}, and a second click turns only
// the first key to descending. An empty order simply gains the key.
SessionsPresenter::SortOrder SessionsPresenter::sortClicked(SortOrder order, SortColumn column) {
    if (!order.empty() && order.front().column == column) {
        order.front().ascending = !order.front().ascending;
        return order;
    }
    // Dropping the column's older entry keeps it from appearing twice, so repeated clicks cannot
    // make the order grow without end.
    std::erase_if(order, [column](const SortKey& key) { return key.column == column; });
    order.insert(order.begin(), SortKey{column, true});
    return order;
}

int SessionsPresenter::compare(const SessionRow& a, const SessionRow& b, const SortOrder& order) {
    for (const SortKey& key : order) {
        const int c = key.column == SortColumn::modified ? threeWay(a.modified(), b.modified())
                                                         : threeWay(a.estimateHigh(), b.estimateHigh());
        // The direction applies to this key alone. A tie falls through to the next key, whichever
        // way this one points.
        if (c != 0) return key.ascending ? c : -c;
    }
    return 0;
}

// Looks at each key and not just the first, since a later key may decide between rows that tie on
// the earlier ones. Direction plays no part: a changed value can move the row either way.
bool SessionsPresenter::sortKeysDiffer(const SessionRow& before, const SessionRow& after, const SortOrder& order) {
    return std::any_of(order.begin(), order.end(), [&](const SortKey& key) {
        return key.column == SortColumn::modified ? before.modified() != after.modified()
                                                  : before.estimateHigh() != after.estimateHigh();
    });
}

// ---- rows shown ---------------------------------------------------------

QString SessionsPresenter::displayTitle(const SessionRow& row) {
    // An empty title counts as none, so the row never shows a blank name. Without a title, a file
    // "a/notes.json" is shown as "notes".
    if (row.identity && row.identity->title && !row.identity->title->empty())
        return QString::fromStdString(*row.identity->title);
    return pathText(row.session.url.stem());
}

QString SessionsPresenter::sourceLabel(SessionSource source) {
    // A string_view need not end in a null character, so the length is passed along.
    const std::string_view text = label(source);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString SessionsPresenter::rowSubtitle(const SessionRow& row, const QLocale& locale) {
    QStringList parts{sourceLabel(row.session.source)};
    // The count appears whenever there is an identity, even at 0. The locale groups the digits, so
    // 1234 reads "1,234" in US English.
    if (row.identity) parts << locale.toString(static_cast<qlonglong>(row.identity->messageCount)) + S::messagesSuffix;
    if (row.isSubagent()) parts << S::subagent;
    const std::string project = row.project();
    if (!project.empty()) parts << QString::fromStdString(project);
    return parts.join(S::subtitleSeparator);
}

bool SessionsPresenter::containsText(const QString& haystack, const QString& needle) {
    if (needle.isEmpty()) return true;
    // An accented letter may be stored as one code point or as a letter plus a combining mark.
    // Composing both sides makes the two forms match each other, while a plain "e" still does not
    // match "é".
    return haystack.normalized(QString::NormalizationForm_C)
        .contains(needle.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive);
}

// Searches the title as displayed, file name fallback included, and then the project. The source
// label and message count in the subtitle are not searched.
bool SessionsPresenter::matchesSearch(const SessionRow& row, const QString& search) {
    if (search.isEmpty()) return true;
    if (containsText(displayTitle(row), search)) return true;
    const std::string project = row.project();
    return !project.empty() && containsText(QString::fromStdString(project), search);
}

bool SessionsPresenter::passesFilter(const SessionRow& row, const std::optional<SessionSource>& filter) {
    return !filter || row.session.source == *filter;
}

std::vector<int> SessionsPresenter::shownOrder(const std::vector<SessionRow>& visible,
                                               const std::optional<SessionSource>& filter, const QString& search,
                                               const SortOrder& order) {
    // Normalise the needle once: with thousands of rows this is the hot loop.
    const QString needle = search.normalized(QString::NormalizationForm_C);
    std::vector<int> kept;
    kept.reserve(visible.size());
    for (size_t i = 0; i < visible.size(); ++i) {
        const SessionRow& row = visible[i];
        // The filter comes first because comparing a source is far cheaper than searching text.
        if (passesFilter(row, filter) && matchesSearch(row, needle)) kept.push_back(static_cast<int>(i));
    }
    // Positions go in ascending, so rows that tie on every key keep their order from `visible`.
    // With an empty sort order all rows tie and that order stands unchanged.
    std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) {
        return compare(visible[static_cast<size_t>(a)], visible[static_cast<size_t>(b)], order) < 0;
    });
    return kept;
}

// ---- what the choice means ---------------------------------------------

std::vector<SessionRow> SessionsPresenter::chosen(const std::vector<SessionRow>& shown, const Ids& selection) {
    std::vector<SessionRow> out;
    if (selection.empty()) return out;
    // Walking the shown rows, not the selection, gives the result in display order and drops
    // selected ids whose rows are filtered out.
    for (const SessionRow& row : shown) {
        if (selection.contains(row.id())) out.push_back(row);
    }
    return out;
}

std::vector<SessionRow> SessionsPresenter::sendable(const std::vector<SessionRow>& chosen) {
    std::vector<SessionRow> out;
    std::copy_if(chosen.begin(), chosen.end(), std::back_inserter(out), [](const SessionRow& r) { return r.sendable(); });
    return out;
}

std::vector<SessionRow> SessionsPresenter::flagged(const std::vector<SessionRow>& chosen) {
    std::vector<SessionRow> out;
    std::copy_if(chosen.begin(), chosen.end(), std::back_inserter(out),
                 [](const SessionRow& r) { return r.state.kind == StateKind::flagged; });
    return out;
}

// Both conditions are needed: a row that can be sent may still not be eligible, and then
// eligibleIDs() leaves it out.
bool SessionsPresenter::isEligible(const SessionRow& row) {
    return row.sendable() && row.eligibility().kind == SessionRow::Eligibility::Kind::eligible;
}

SessionsPresenter::Ids SessionsPresenter::eligibleIDs(const std::vector<SessionRow>& shown) {
    Ids out;
    for (const SessionRow& row : shown) {
        if (isEligible(row)) out.insert(row.id());
    }
    return out;
}

std::optional<SessionRow> SessionsPresenter::inspected(const std::vector<SessionRow>& shown, const Ids& selection) {
    // The test is on the whole selection, not on its shown part: two selected ids give nothing
    // even if only one of them is shown. It also makes sure that begin() below points at an id.
    if (selection.size() != 1) return std::nullopt;
    const auto it = std::find_if(shown.begin(), shown.end(),
                                 [&](const SessionRow& row) { return row.id() == *selection.begin(); });
    if (it == shown.end()) return std::nullopt;
    return *it;
}

SessionsPresenter::Ids SessionsPresenter::ids(const std::vector<SessionRow>& rows) {
    Ids out;
    for (const SessionRow& row : rows) out.insert(row.id());
    return out;
}

// ---- header -------------------------------------------------------------

void SessionsPresenter::Choice::add(const SessionRow& row) {
    ++chosen;
    if (row.sendable()) ++sendable;
    if (row.state.kind == StateKind::flagged) ++flagged;
    // The counts above take in rows that the sums below leave out. Two sendable, eligible rows
    // estimated at 100 to 250 and 50 to 150 cents give 150 to 400; a third with an unknown
    // estimate raises `chosen` to 3 and leaves the sums alone.
    if (!row.sendable() || !row.estimate.known || !row.estimate.eligible || row.estimate.highCents <= 0) return;
    picked = true;
    low += row.estimate.lowCents;
    high += row.estimate.highCents;
}

QString SessionsPresenter::pageSubtitle(bool scanning, bool visibleEmpty, const std::vector<SessionRow>& chosen,
                                        const ReadySummary& ready, const DisplayCurrency& display,
                                        SessionCells::Pricing pricing) {
    // Adds the rows up and hands over to the other overload, so both forms word the subtitle
    // alike.
    Choice choice;
    for (const SessionRow& row : chosen) choice.add(row);
    return pageSubtitle(scanning, visibleEmpty, choice, ready, display, pricing);
}

QString SessionsPresenter::pageSubtitle(bool scanning, bool visibleEmpty, const Choice& chosen,
                                        const ReadySummary& ready, const DisplayCurrency& display,
                                        SessionCells::Pricing pricing) {
    // The order of these tests sets the priority: a first read with nothing listed comes before
    // all else, and a choice comes before the notes on pricing and on what is ready.
    if (scanning && visibleEmpty) return S::readingSessions;
    if (chosen.chosen > 0) return choiceAnnouncement(chosen, display);
    if (pricing == SessionCells::Pricing::notAsked && !visibleEmpty) return S::notPricedInDemo;
    if (ready.count == 0) return S::nothingEligible;
    QString text = QString::number(ready.count) + S::eligibleSuffix;
    // The count stands alone when the high end is below 1, so no zero amount is shown.
    if (ready.high >= 1) text += S::aboutLead + amountRange(display, ready.low, ready.high);
    return text;
}

QString SessionsPresenter::choiceAnnouncement(const Choice& chosen, const DisplayCurrency& display) {
    // pageSubtitle() comes here only with a choice made, so this text is for callers that announce
    // a cleared choice.
    if (chosen.chosen == 0) return S::nothingSelected;
    QString text = QString::number(chosen.chosen) + S::selectedSuffix;
    // add() sets `picked` only along with a high estimate above 0, so a range of nothing is never
    // written.
    if (chosen.picked) text += S::aboutLead + amountRange(display, chosen.low, chosen.high);
    return text;
}

QString SessionsPresenter::sendLabel(bool uploading, std::size_t sendableCount, std::size_t flaggedCount) {
    if (uploading) return S::sending;
    // Flagged rows are counted only when nothing else can be sent, in step with sendAction(): 3
    // sendable and 2 flagged show 3, while 0 and 2 show 2.
    const std::size_t n = sendableCount > 0 ? sendableCount : flaggedCount;
    return n == 0 ? S::send : S::sendCount.arg(n);
}

bool SessionsPresenter::sendEnabled(bool uploading, std::size_t sendableCount, std::size_t flaggedCount) {
    return !uploading && (sendableCount > 0 || flaggedCount > 0);
}

SessionsPresenter::SendAction SessionsPresenter::sendAction(const std::vector<SessionRow>& sendable,
                                                            const std::vector<SessionRow>& flagged) {
    // The question is asked only when flagged rows are all there is. With 3 sendable and 2 flagged
    // rows, the 3 ids are returned without a question. With neither, the set is empty, a case in
    // which sendEnabled() is false.
    if (sendable.empty() && !flagged.empty()) return {true, {}};
    return {false, ids(sendable)};
}

// ---- context menu ------------------------------------------------------

SessionsPresenter::Ids SessionsPresenter::contextTargets(const std::optional<std::filesystem::path>& clicked,
                                                         const Ids& chosenIds) {
    if (!clicked) return {};
    // With a and b chosen, a click on b targets both, and a click on c targets c alone.
    if (chosenIds.contains(*clicked)) return chosenIds;
    return {*clicked};
}

bool SessionsPresenter::contextSendEnabled(const std::vector<SessionRow>& rows, const Ids& targets) {
    if (targets.empty()) return false;
    // One sendable target is enough, so the targets may include rows that cannot be sent.
    return std::any_of(rows.begin(), rows.end(),
                       [&](const SessionRow& row) { return row.sendable() && targets.contains(row.id()); });
}

// ---- chips ---------------------------------------------------------------

std::vector<SessionsPresenter::Chip> SessionsPresenter::chips(int visibleCount, const std::set<SessionSource>& enabled,
                                                              const std::optional<SessionSource>& filter,
                                                              const std::function<int(SessionSource)>& countFor) {
    std::vector<Chip> out{Chip{S::chipAll, visibleCount, !filter.has_value(), std::nullopt}};
    // Goes through the full list of sources and not the enabled set, so the chips follow that
    // list's order whichever sources are on.
    for (SessionSource source : allSessionSources) {
        if (!enabled.contains(source)) continue;
        out.push_back(Chip{sourceLabel(source), countFor(source), filter == source, source});
    }
    return out;
}

std::optional<SessionSource> SessionsPresenter::chipClicked(const std::optional<SessionSource>& filter,
                                                            const std::optional<SessionSource>& chip) {
    // A second click on the selected chip clears the filter, just as a click on "All" does.
    if (!chip || filter == chip) return std::nullopt;
    return chip;
}

// ---- empty table and footer ---------------------------------------------

SessionsPresenter::EmptyState SessionsPresenter::emptyState(bool scanning, bool noEnabledSources,
                                                            const QString& search,
                                                            const std::optional<SessionSource>& filter) {
    using K = EmptyState::Kind;
    // The first cause that applies wins, so a search that finds nothing is reported as such even
    // while a source filter is set. Reading has no symbol or title, since the overlay shows only a
    // spinner and the message for it.
    if (scanning) return {K::reading, {}, {}, S::readingSessions};
    if (noEnabledSources)
        return {K::notLooking, QStringLiteral("square.stack.3d.up.slash"), S::notLookingTitle, S::notLookingMessage};
    if (!search.isEmpty())
        return {K::noMatches, QStringLiteral("magnifyingglass"), S::noMatchesTitle,
                S::noMatchesMessage.arg(QuotedQuery::shown(search))};
    if (!filter) return {K::noSessions, QStringLiteral("tray"), S::noSessionsTitle, S::noSessionsMessage};
    const QString name = sourceLabel(*filter);
    return {K::noSourceSessions, QStringLiteral("tray"), S::noSourceSessionsTitle.arg(name),
            S::noSourceSessionsMessage.arg(name)};
}

QString SessionsPresenter::footerNote(const DisplayCurrency& display, SessionCells::Pricing pricing) {
    // This comes before the currency test, so the note on approximate amounts is left out where
    // nothing is priced.
    if (pricing == SessionCells::Pricing::notAsked) return S::footerDemo + QLatin1Char(' ') + S::howToPrice;
    if (display.code == "USD") return S::footerNote;
    // For a display currency such as EUR, the code is put into an extra passage after the usual
    // note.
    return S::footerNote + S::footerApproximate.arg(QString::fromStdString(display.code));
}

}  // namespace vt
