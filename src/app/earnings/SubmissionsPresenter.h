#pragma once

#include "earnings/SubmissionGroup.h"

#include "service/Submission.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

// The Submissions page's rules: filter, chip counts, what the scroll area
// holds, and the empty states. Recomputed from the model on every change.
namespace SubmissionsPresenter {

// Case-insensitive substring test on NFC forms; accents count; the search
// is used as typed, spaces included. An empty search matches everything.
bool contains(const QString& haystack, const QString& needle);
bool matchesSearch(const Submission& row, const QString& search);

// The rows shown, in model order.
std::vector<Submission> filtered(const std::vector<Submission>& all, SubmissionGroup group, const QString& search);
// The chip's count over every loaded row, whatever the search.
int count(const std::vector<Submission>& all, SubmissionGroup group);

enum class Content { skeleton, list, empty };
Content content(bool nothingLoaded, bool dashboardLoading, bool filteredEmpty);

// The refresh notice's text: only when a reload failed over loaded rows.
std::optional<QString> notice(const std::optional<QString>& error, bool nothingLoaded);

// "Load more" stands under the list only for the unfiltered, unsearched list.
bool showsLoadMore(bool hasMore, SubmissionGroup group, const QString& search);

struct EmptyState {
    enum class Action { reload, reviewSessions, clearSearch, showAll };
    QString symbol;
    QString title;
    QString message;
    QString button;
    bool primary = false;
    Action action = Action::showAll;
    friend bool operator==(const EmptyState&, const EmptyState&) = default;
};
EmptyState emptyState(bool nothingLoaded, const std::optional<QString>& error, const QString& search,
                      SubmissionGroup group);

}  // namespace SubmissionsPresenter

}  // namespace vt
