#pragma once

#include "model/SessionRow.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <unordered_set>

class QTableView;

namespace vt {

class AppModel;
class SessionsTableModel;

// Keeps the table's selection and the model's session selection in step.
// The model's choice is shown in the table; only the user's own changes in
// the table are written back: presenting new rows, filtering, searching,
// scans and progress never are. Both ways cost a pass over the rows, never
// a search of the model's set per row, so that choosing tens of thousands
// of rows stays quick.
class SessionsSelectionSync : public QObject {
    Q_OBJECT
public:
    SessionsSelectionSync(AppModel& model, QTableView& table, const SessionsTableModel& rows, QObject* parent);

    // Shows the model's selection in the table.
    void showModelSelection();
    // Runs `change` to the table's rows without writing the selection back.
    void quietly(const std::function<void()>& change);
    // Whether the model's selection holds this row.
    bool holds(const SessionRow& row) const;
    // The same for the table's row at `displayRow`, from what the last
    // exchange with the table found, without asking the model's set again.
    bool holdsShown(int displayRow) const;

private:
    struct PathHash {
        std::size_t operator()(const std::filesystem::path* path) const { return std::filesystem::hash_value(*path); }
    };
    struct PathEqual {
        bool operator()(const std::filesystem::path* a, const std::filesystem::path* b) const { return *a == *b; }
    };

    void onTableSelectionChanged();
    const std::unordered_set<const std::filesystem::path*, PathHash, PathEqual>& lookup() const;

    AppModel& model_;
    QTableView& table_;
    const SessionsTableModel& rows_;
    bool syncing_ = false;  // the table is being changed, not by the user
    bool writing_ = false;  // the model is being told the user's choice
    // Points into the model's selection; made again when it changes.
    mutable std::unordered_set<const std::filesystem::path*, PathHash, PathEqual> lookup_;
    mutable bool lookupStale_ = true;
    // By display row, while the table's rows stay as they were.
    mutable std::vector<char> shownHeld_;
    mutable bool shownValid_ = false;
};

}  // namespace vt
