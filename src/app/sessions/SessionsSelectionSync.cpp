#include "sessions/SessionsSelectionSync.h"

#include "model/AppModel.h"
#include "sessions/SessionsPresenter.h"
#include "sessions/SessionsTableModel.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace vt {

SessionsSelectionSync::SessionsSelectionSync(AppModel& model, QTableView& table, const SessionsTableModel& rows,
                                             QObject* parent)
    : QObject(parent), model_(model), table_(table), rows_(rows) {
    connect(table_.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SessionsSelectionSync::onTableSelectionChanged);
    connect(&model_, &AppModel::sessionSelectionChanged, this, [this] {
        if (!writing_) showModelSelection();
    });
}

void SessionsSelectionSync::showModelSelection() {
    const auto& wanted = model_.sessionSelection();
    const auto& rows = rows_.rows();
    QItemSelection target;
    const int last = SessionsTableModel::columnTotal - 1;
    int start = -1;
    for (int r = 0; r <= static_cast<int>(rows.size()); ++r) {
        const bool in = r < static_cast<int>(rows.size()) && wanted.contains(rows[static_cast<size_t>(r)].id());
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
    SessionsPresenter::Ids ids;
    for (const QModelIndex& index : table_.selectionModel()->selectedRows()) ids.insert(rows_.row(index.row()).id());
    writing_ = true;
    model_.setSessionSelection(std::move(ids));
    writing_ = false;
}

}  // namespace vt
