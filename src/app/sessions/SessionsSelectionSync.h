#pragma once

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace vt {

class AppModel;
class SessionsTable;
class SessionsTableModel;

// Keeps the table's selection and the model's session selection in step.
// The model's choice is shown in the table; only the user's own changes in
// the table are written back: presenting new rows, filtering, searching,
// scans and progress never are. A change that names its rows (a toggle)
// keeps the chosen rows the table does not show; any other makes the
// table's selection the choice. Both ways cost a pass over the rows, never
// a search of the model's set per row, so that choosing tens of thousands
// of rows stays quick.
class SessionsSelectionSync : public QObject {
    Q_OBJECT
public:
    SessionsSelectionSync(AppModel& model, SessionsTable& table, const SessionsTableModel& rows, QObject* parent);

    // Shows the model's selection in the table (nothing changes when the
    // table shows it already).
    void showModelSelection();
    // Runs `change` to the table's rows without writing the selection back.
    void quietly(const std::function<void()>& change);
    // Whether the model's selection holds the table's row at `displayRow`.
    bool holdsShown(int displayRow) const;

private:
    // Which rows the table model holds (by model index) are chosen, worked
    // out from the model's choice by value. Made on demand for one version
    // of those rows; dropped when the model's choice changes.
    struct Held {
        std::uint64_t rowsVersion = 0;
        std::vector<char> chosen;
    };

    void onTableSelectionChanged();
    const std::vector<char>& held() const;
    // The display rows the table has selected, as whole rows.
    std::vector<char> selectedInTable() const;
    // The choice the table's selection `chosen` makes: the locations of the
    // shown rows it marks, with every other chosen location kept when
    // `keepUnshown`.
    std::set<std::filesystem::path> choiceOf(const std::vector<char>& chosen, bool keepUnshown) const;

    AppModel& model_;
    SessionsTable& table_;
    const SessionsTableModel& rows_;
    bool syncing_ = false;  // the table is being changed, not by the user
    mutable std::optional<Held> held_;
};

}  // namespace vt
