#pragma once

#include "model/SessionRow.h"
#include "sessions/SessionCells.h"

#include "money/DisplayCurrency.h"
#include "text/Instant.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

namespace vt {

// The rows the sessions table shows, in display order. It holds its own
// copy of the model's rows, made when the model replaces its list and kept
// up to date row by row, and shows some of them by model index: a new
// search or filter only changes which, without copying a row. A new list
// that holds the same rows in the same order updates the changed rows in
// place; a change of one model row repaints only the cells it changed, so
// progress reports never reset the table.
class SessionsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { sessionColumn, eligibilityColumn, estimateColumn, activeColumn, statusColumn, columnTotal };

    explicit SessionsTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The rows shown, in display order (a copy).
    std::vector<SessionRow> rows() const;
    const SessionRow& row(int displayRow) const { return held_[static_cast<size_t>(modelIndices_[static_cast<size_t>(displayRow)])]; }
    int modelIndexOf(int displayRow) const { return modelIndices_[static_cast<size_t>(displayRow)]; }
    // A row held, by model index.
    const SessionRow& heldRow(int modelIndex) const { return held_[static_cast<size_t>(modelIndex)]; }
    int heldCount() const { return static_cast<int>(held_.size()); }
    // Changes whenever the rows held are replaced or one takes another
    // location: what was worked out per model index from their locations is
    // then out of date.
    std::uint64_t rowsVersion() const { return rowsVersion_; }
    // The display row of a model row, or -1 when it is not shown.
    int displayRowOf(int modelIndex) const;
    int displayRowOf(const std::filesystem::path& url) const;

    // Shows the model rows at `modelIndices`, in that order. `replaced`: the
    // model replaced its list since the last call, so the rows are copied
    // anew; otherwise the rows held are current and only the choice of them
    // changes (the same choice changes nothing).
    void show(std::vector<int> modelIndices, const std::vector<SessionRow>& modelRows, bool replaced);
    // Model indices of the rows held, ordered by location as
    // std::filesystem::path orders them for plain absolute paths (a
    // separator before any other character); made once per list.
    const std::vector<int>& byLocation() const;
    // Which rows held (by model index) have their location in `locations`,
    // in one pass over both in location order.
    std::vector<char> heldIn(const std::set<std::filesystem::path>& locations) const;
    // Follows one model row replaced in place; repaints the cells that
    // changed when it is shown.
    void update(int modelIndex, const SessionRow& row);

    void setDisplay(DisplayCurrency display);
    const DisplayCurrency& display() const { return display_; }
    void setNow(Instant now);
    Instant now() const { return now_; }
    // Whether the rows' estimates are asked for: set once, before rows are shown.
    void setPricing(SessionCells::Pricing pricing) { pricing_ = pricing; }
    SessionCells::Pricing pricing() const { return pricing_; }
    // While a row is inspected the Session cell carries the eligibility badge.
    void setInspecting(bool inspecting);
    bool inspecting() const { return inspecting_; }

    // Which columns differ between two versions of a row: [first, last], or
    // first > last when none.
    static std::pair<int, int> changedColumns(const SessionRow& before, const SessionRow& after);

private:
    void choose(std::vector<int> modelIndices);

    std::vector<SessionRow> held_;    // by model index
    std::vector<int> modelIndices_;   // by display row
    std::vector<int> displayOf_;      // by model index
    mutable std::vector<int> byLocation_;
    mutable bool byLocationStale_ = true;
    std::uint64_t rowsVersion_ = 0;
    DisplayCurrency display_ = DisplayCurrency::usd();
    Instant now_{};
    bool inspecting_ = false;
    SessionCells::Pricing pricing_ = SessionCells::Pricing::asked;
};

}  // namespace vt
