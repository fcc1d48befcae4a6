#include "sessions/SessionsSelectionSync.h"

#include "model/AppModel.h"
#include "sessions/SessionsPresenter.h"
#include "sessions/SessionsTableModel.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace vt {


SessionsSelectionSync::SessionsSelectionSync(AppModel& model, QTableView& table, const SessionsTableModel& rows,
                                             QObject* parent)
    : QObject(parent), model_(model), table_(table), rows_(rows) {
    connect(table_.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SessionsSelectionSync::onTableSelectionChanged);
    connect(&model_, &AppModel::sessionSelectionChanged, this, [this] {
        lookupStale_ = true;
        lookup_.clear();
        if (!writing_) {
            shownValid_ = false;
            showModelSelection();
        }
    });
    connect(&rows_, &QAbstractItemModel::modelReset, this, [this] { shownValid_ = false; });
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

bool SessionsSelectionSync::holdsShown(int displayRow) const {
    if (!shownValid_) {
        shownHeld_.assign(static_cast<size_t>(rows_.rowCount()), 0);
        for (int r = 0; r < rows_.rowCount(); ++r) shownHeld_[static_cast<size_t>(r)] = holds(rows_.row(r)) ? 1 : 0;
        shownValid_ = true;
    }
    return shownHeld_[static_cast<size_t>(displayRow)] != 0;
}

void SessionsSelectionSync::showModelSelection() {
    const int count = rows_.rowCount();
    shownValid_ = false;
    QItemSelection target;
    const int last = SessionsTableModel::columnTotal - 1;
    int start = -1;
    for (int r = 0; r <= count; ++r) {
        const bool in = r < count && holdsShown(r);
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
    // Walked in the order of locations, the set is built in one pass.
    std::vector<char> chosenModelRows(rows_.byLocation().size(), 0);
    for (int r = 0; r < rowCount; ++r) {
        if (chosen[static_cast<size_t>(r)]) chosenModelRows[static_cast<size_t>(rows_.modelIndexOf(r))] = 1;
    }
    SessionsPresenter::Ids set;
    for (int m : rows_.byLocation()) {
        if (chosenModelRows[static_cast<size_t>(m)]) set.emplace_hint(set.end(), rows_.heldRow(m).id());
    }
    writing_ = true;
    model_.setSessionSelection(std::move(set));
    writing_ = false;
    shownHeld_ = std::move(chosen);
    shownValid_ = true;
}

}  // namespace vt
