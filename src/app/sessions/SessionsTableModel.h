#pragma once

#include "model/SessionRow.h"

#include "money/DisplayCurrency.h"
#include "text/Instant.h"

#include <QAbstractTableModel>

#include <vector>

namespace vt {

// The rows the sessions table shows, in display order. A new list that holds
// the same rows in the same order updates the changed rows in place; a
// change of one model row repaints only the cells it changed, so progress
// reports never reset the table.
class SessionsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { sessionColumn, eligibilityColumn, estimateColumn, activeColumn, statusColumn, columnTotal };

    explicit SessionsTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const std::vector<SessionRow>& rows() const { return rows_; }
    const SessionRow& row(int displayRow) const { return rows_[static_cast<size_t>(displayRow)]; }
    // The display row of a model row, or -1 when it is not shown.
    int displayRowOf(int modelIndex) const;
    int displayRowOf(const std::filesystem::path& url) const;

    // Shows `rows` (model indices alongside); `modelRowCount` is the size of
    // the model's row list.
    void present(std::vector<SessionRow> rows, std::vector<int> modelIndices, int modelRowCount);
    // Shows the model rows at `modelIndices`, in that order. Rows shown
    // already are kept rather than copied again, unless the model replaced
    // its list since (`replaced`); the same rows as before change nothing.
    void show(std::vector<int> modelIndices, const std::vector<SessionRow>& modelRows, bool replaced);
    // Replaces one shown row in place and repaints the cells that changed.
    void replace(int displayRow, SessionRow row);

    void setDisplay(DisplayCurrency display);
    const DisplayCurrency& display() const { return display_; }
    void setNow(Instant now);
    Instant now() const { return now_; }
    // While a row is inspected the Session cell carries the eligibility badge.
    void setInspecting(bool inspecting);
    bool inspecting() const { return inspecting_; }

    // Which columns differ between two versions of a row: [first, last], or
    // first > last when none.
    static std::pair<int, int> changedColumns(const SessionRow& before, const SessionRow& after);

private:
    std::vector<SessionRow> rows_;
    std::vector<int> modelIndices_;
    std::vector<int> displayOf_;  // by model index
    DisplayCurrency display_ = DisplayCurrency::usd();
    Instant now_{};
    bool inspecting_ = false;
};

}  // namespace vt
