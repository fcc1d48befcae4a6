/*
 * Holds the decisions of the Submissions page as functions of their arguments alone: which rows
 * pass the chip and the search, what a chip counts, and what the content area shows. filtered and
 * count both sort rows through groupOf, so a chip's number equals the rows it lists while the
 * search is empty.
 */
#include "earnings/SubmissionsPresenter.h"

#include "earnings/SubmissionPresenter.h"
#include "earnings/SubmissionsStrings.h"
#include "theme/QuotedQuery.h"

#include <algorithm>

namespace vt::SubmissionsPresenter {

bool contains(const QString& haystack, const QString& needle) {
    if (needle.isEmpty()) return true;
    // Normalising both sides lets an accented letter typed as one code point match the same letter
    // stored as a base letter plus a combining mark.
    return haystack.normalized(QString::NormalizationForm_C)
        .contains(needle.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive);
}

bool matchesSearch(const Submission& row, const QString& search) {
    if (search.isEmpty()) return true;
    return contains(QString::fromStdString(row.title), search) ||
           contains(SubmissionPresenter::platformLabel(row.source), search);
}

std::vector<Submission> filtered(const std::vector<Submission>& all, SubmissionGroup group, const QString& search) {
    std::vector<Submission> out;
    for (const auto& row : all) {
        if (group != SubmissionGroup::all && groupOf(row) != group) continue;
        if (!matchesSearch(row, search)) continue;
        out.push_back(row);
    }
    return out;
}

int count(const std::vector<Submission>& all, SubmissionGroup group) {
    if (group == SubmissionGroup::all) return static_cast<int>(all.size());
    return static_cast<int>(std::count_if(all.begin(), all.end(), [group](const Submission& row) {
        return groupOf(row) == group;
    }));
}

Content content(bool nothingLoaded, bool dashboardLoading, bool filteredEmpty) {
    // Needs both conditions: a reload over loaded rows keeps showing them, and an empty model that
    // is not loading falls through to the empty state.
    if (nothingLoaded && dashboardLoading) return Content::skeleton;
    if (!filteredEmpty) return Content::list;
    return Content::empty;
}

std::optional<QString> notice(const std::optional<QString>& error, bool nothingLoaded) {
    // With nothing loaded, the error is left to emptyState, so it is not shown twice.
    if (!error || nothingLoaded) return std::nullopt;
    return SubmissionsStrings::couldNotRefresh + *error;
}

bool showsLoadMore(bool hasMore, SubmissionGroup group, const QString& search) {
    return hasMore && group == SubmissionGroup::all && search.isEmpty();
}

EmptyState emptyState(bool nothingLoaded, const std::optional<QString>& error, const QString& search,
                      SubmissionGroup group) {
    using S = EmptyState;
    namespace T = SubmissionsStrings;
    // The order matters: with nothing loaded, a search or chip must not be blamed, and a failed
    // load is told apart from having sent nothing.
    if (nothingLoaded && error)
        return {QStringLiteral("exclamationmark.triangle"), T::failedTitle, *error, T::tryAgain, true,
                S::Action::reload};
    if (nothingLoaded)
        return {QStringLiteral("checklist"), T::nothingTitle, T::nothingMessage, T::reviewSessions, true,
                S::Action::reviewSessions};
    if (!search.isEmpty())
        return {QStringLiteral("magnifyingglass"), T::noMatchesTitle,
                T::noMatchesLead + QuotedQuery::shown(search) + T::noMatchesTail, T::clearSearch, false,
                S::Action::clearSearch};
    // For an empty filter result this point means that rows are loaded and no search is set, so
    // the chip alone has left them out.
    return {QStringLiteral("line.3.horizontal.decrease"), T::nothingInLead + groupTitle(group) + T::nothingInTail,
            T::nothingInMessage, T::showAll, false, S::Action::showAll};
}

}  // namespace vt::SubmissionsPresenter
