#include "sessions/SessionsSelectionSync.h"

#include "model/AppModel.h"
#include "sessions/SessionsPresenter.h"
#include "sessions/SessionsTableModel.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace vt {

namespace {

// The order of std::filesystem::path for the plain absolute paths of
// session files (a separator sorts before any other character), on their
// text: cheap enough to sort tens of thousands. Only a hint for building a
// set: where it disagrees with the path order the set still comes out right.
bool pathTextLess(const std::string& a, const std::string& b) {
    const auto [at, bt] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (bt == b.end()) return false;
    if (at == a.end()) return true;
    if (*at == '/') return true;
    if (*bt == '/') return false;
    return static_cast<unsigned char>(*at) < static_cast<unsigned char>(*bt);
}

}  // namespace

SessionsSelectionSync::SessionsSelectionSync(AppModel& model, QTableView& table, const SessionsTableModel& rows,
                                             QObject* parent)
    : QObject(parent), model_(model), table_(table), rows_(rows) {
    connect(table_.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SessionsSelectionSync::onTableSelectionChanged);
    connect(&model_, &AppModel::sessionSelectionChanged, this, [this] {
        lookupStale_ = true;
        lookup_.clear();
        if (!writing_) showModelSelection();
    });
}

const std::unordered_set<const std::filesystem::path*, SessionsSelectionSync::PathHash,
                         SessionsSelectionSync::PathEqual>&
SessionsSelectionSync::lookup() const {
    if (lookupStale_) {
        lookup_.clear();
        const auto& selection = model_.sessionSelection();
        lookup_.reserve(selection.size());
        for (const std::filesystem::path& id : selection) lookup_.insert(&id);
        lookupStale_ = false;
    }
    return lookup_;
}

bool SessionsSelectionSync::holds(const SessionRow& row) const {
    if (model_.sessionSelection().empty()) return false;
    return lookup().contains(&row.id());
}

void SessionsSelectionSync::showModelSelection() {
    const auto& rows = rows_.rows();
    QItemSelection target;
    const int last = SessionsTableModel::columnTotal - 1;
    int start = -1;
    for (int r = 0; r <= static_cast<int>(rows.size()); ++r) {
        const bool in = r < static_cast<int>(rows.size()) && holds(rows[static_cast<size_t>(r)]);
        if (in && start < 0) start = r;
        if (!in && start >= 0) {
            target.select(rows_.index(start, 0), rows_.index(r - 1, last));
            start = -1;
        }
    }
    quietly([&] { table_.selectionModel()->select(target, QItemSelectionModel::ClearAndSelect); });
}

void SessionsSelectionSync::quietly(const std::function<void()>& change) {
    syncing_ = true;
    change();
    syncing_ = false;
}

void SessionsSelectionSync::onTableSelectionChanged() {
    if (syncing_) return;
    // The rows whose every column is selected, as selectedRows() has them,
    // read off the ranges instead of asked row by row.
    QItemSelectionModel* selection = table_.selectionModel();
    const int rowCount = rows_.rowCount();
    const int last = SessionsTableModel::columnTotal - 1;
    std::vector<char> chosen(static_cast<size_t>(rowCount), 0);
    for (const QItemSelectionRange& range : selection->selection()) {
        const bool whole = range.left() == 0 && range.right() == last;
        for (int r = std::max(0, range.top()); r <= std::min(range.bottom(), rowCount - 1); ++r) {
            if (!chosen[static_cast<size_t>(r)] && (whole || selection->isRowSelected(r)))
                chosen[static_cast<size_t>(r)] = 1;
        }
    }
    std::vector<const std::filesystem::path*> ids;
    for (int r = 0; r < rowCount; ++r) {
        if (chosen[static_cast<size_t>(r)]) ids.push_back(&rows_.row(r).id());
    }
    // In order, the set is built in one pass.
    std::sort(ids.begin(), ids.end(), [](const std::filesystem::path* a, const std::filesystem::path* b) {
        return pathTextLess(a->native(), b->native());
    });
    SessionsPresenter::Ids set;
    for (const std::filesystem::path* id : ids) set.emplace_hint(set.end(), *id);
    writing_ = true;
    model_.setSessionSelection(std::move(set));
    writing_ = false;
}

}  // namespace vt
