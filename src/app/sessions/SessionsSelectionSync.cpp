/*
 * Carries the choice of sessions both ways between a table, which knows display rows, and the
 * model, which keeps a set of locations. A change by the user is read off the table as one flag
 * per display row, turned into locations by choiceOf and given to the model. The model's change
 * signal then drops the flags cached in held_ and runs showModelSelection, which selects anew only
 * where the table differs. While syncing_ is set, selection changes are not written back, so the
 * two sides cannot chase each other.
 */
#include "sessions/SessionsSelectionSync.h"

#include "model/AppModel.h"
#include "sessions/SessionsPresenter.h"
#include "sessions/SessionsTable.h"
#include "sessions/SessionsTableModel.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace vt {

SessionsSelectionSync::SessionsSelectionSync(AppModel& model, SessionsTable& table, const SessionsTableModel& rows,
                                             QObject* parent)
    : QObject(parent), model_(model), table_(table), rows_(rows) {
    connect(table_.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SessionsSelectionSync::onTableSelectionChanged);
    connect(&table_, &SessionsTable::choiceReplaced, this,
            [this] { model_.setSessionSelection(choiceOf(selectedInTable(), false)); });
    connect(&model_, &AppModel::sessionSelectionChanged, this, [this] {
        held_.reset();
        showModelSelection();
    });
}

// The flags are indexed by model row, not display row, so callers translate with modelIndexOf
// first. The reference points into held_ and lasts only until that is reset or rebuilt.
const std::vector<char>& SessionsSelectionSync::held() const {
    if (!held_ || held_->rowsVersion != rows_.rowsVersion())
        held_ = Held{rows_.rowsVersion(), rows_.heldIn(model_.sessionSelection())};
    return held_->chosen;
}

bool SessionsSelectionSync::holdsShown(int displayRow) const {
    return held()[static_cast<size_t>(rows_.modelIndexOf(displayRow))] != 0;
}

std::vector<char> SessionsSelectionSync::selectedInTable() const {
    // The rows whose every column is selected, as selectedRows() has them,
    // read off the ranges instead of asked row by row.
    QItemSelectionModel* selection = table_.selectionModel();
    const int rowCount = rows_.rowCount();
    const int last = SessionsTableModel::columnTotal - 1;
    std::vector<char> chosen(static_cast<size_t>(rowCount), 0);
    for (const QItemSelectionRange& range : selection->selection()) {
        const bool whole = range.left() == 0 && range.right() == last;
        // Clipped to the rows present, so that every r is a valid index into chosen.
        for (int r = std::max(0, range.top()); r <= std::min(range.bottom(), rowCount - 1); ++r) {
            // A range over all columns settles its rows by itself; a narrower one has to ask,
            // since several such ranges may cover a row together.
            if (!chosen[static_cast<size_t>(r)] && (whole || selection->isRowSelected(r)))
                chosen[static_cast<size_t>(r)] = 1;
        }
    }
    return chosen;
}

void SessionsSelectionSync::showModelSelection() {
    const int count = rows_.rowCount();
    std::vector<char> target(static_cast<size_t>(count), 0);
    for (int r = 0; r < count; ++r) target[static_cast<size_t>(r)] = holdsShown(r) ? 1 : 0;
    // The user's own change, come back from the model: the table has it, with
    // its anchor for Shift+click; selecting again would drop that.
    if (target == selectedInTable()) return;
    QItemSelection ranges;
    const int last = SessionsTableModel::columnTotal - 1;
    int start = -1;
    // Runs one step past the last row to close a run that reaches the end: with flags 0, 1, 1 the
    // run starts at 1 and is closed at r = 3 as rows 1 to 2.
    for (int r = 0; r <= count; ++r) {
        const bool in = r < count && target[static_cast<size_t>(r)];
        if (in && start < 0) start = r;
        if (!in && start >= 0) {
            ranges.select(rows_.index(start, 0), rows_.index(r - 1, last));
            start = -1;
        }
    }
    // An empty target leaves ranges empty, and ClearAndSelect then clears the table.
    quietly([&] { table_.selectionModel()->select(ranges, QItemSelectionModel::ClearAndSelect); });
}

void SessionsSelectionSync::quietly(const std::function<void()>& change) {
    // The earlier value is put back rather than false, so a nested call does not end the outer
    // one's silence.
    const bool outer = syncing_;
    syncing_ = true;
    change();
    syncing_ = outer;
}

void SessionsSelectionSync::onTableSelectionChanged() {
    if (syncing_) return;
    // Reading the flag also resets it, so it is taken once and kept for the call below.
    const bool amends = table_.takeAmends();
    model_.setSessionSelection(choiceOf(selectedInTable(), amends));
}

std::set<std::filesystem::path> SessionsSelectionSync::choiceOf(const std::vector<char>& chosen,
                                                                 bool keepUnshown) const {
    if (keepUnshown) {
        // Only the shown rows whose choice changed cost a look-up: a toggle
        // among tens of thousands of rows changes one.
        SessionsPresenter::Ids set = model_.sessionSelection();
        const std::vector<char>& was = held();
        for (int r = 0; r < rows_.rowCount(); ++r) {
            const bool now = chosen[static_cast<size_t>(r)] != 0;
            // Equal flags are skipped and hidden rows are not visited, so their locations stay in
            // the set as they were.
            if (now == (was[static_cast<size_t>(rows_.modelIndexOf(r))] != 0)) continue;
            if (now)
                set.insert(rows_.row(r).id());
            else
                set.erase(rows_.row(r).id());
        }
        return set;
    }
    // Walked in the order of locations, the set is built in one pass.
    std::vector<char> chosenModelRows(static_cast<size_t>(rows_.heldCount()), 0);
    // Display order is turned into model order here, because byLocation yields model rows.
    for (int r = 0; r < rows_.rowCount(); ++r) {
        if (chosen[static_cast<size_t>(r)]) chosenModelRows[static_cast<size_t>(rows_.modelIndexOf(r))] = 1;
    }
    SessionsPresenter::Ids set;
    for (int m : rows_.byLocation()) {
        // With ids arriving in ascending order the end is the right hint, which spares a search
        // for each insert.
        if (chosenModelRows[static_cast<size_t>(m)]) set.emplace_hint(set.end(), rows_.heldRow(m).id());
    }
    return set;
}

}  // namespace vt
