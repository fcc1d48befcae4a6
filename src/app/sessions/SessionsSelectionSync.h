#pragma once

#include <QObject>

#include <functional>

class QTableView;

namespace vt {

class AppModel;
class SessionsTableModel;

// Keeps the table's selection and the model's session selection in step.
// The model's choice is shown in the table; only the user's own changes in
// the table are written back: presenting new rows, filtering, searching,
// scans and progress never are.
class SessionsSelectionSync : public QObject {
    Q_OBJECT
public:
    SessionsSelectionSync(AppModel& model, QTableView& table, const SessionsTableModel& rows, QObject* parent);

    // Shows the model's selection in the table.
    void showModelSelection();
    // Runs `change` to the table's rows without writing the selection back.
    void quietly(const std::function<void()>& change);

private:
    void onTableSelectionChanged();

    AppModel& model_;
    QTableView& table_;
    const SessionsTableModel& rows_;
    bool syncing_ = false;  // the table is being changed, not by the user
    bool writing_ = false;  // the model is being told the user's choice
};

}  // namespace vt
