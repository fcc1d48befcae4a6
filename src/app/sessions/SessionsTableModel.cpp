#include "sessions/SessionsTableModel.h"

#include "model/DateText.h"
#include "sessions/SessionCells.h"
#include "sessions/SessionsPresenter.h"
#include "sessions/SessionsStrings.h"

namespace vt {

namespace S = SessionsStrings;

SessionsTableModel::SessionsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int SessionsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SessionsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Column::columnTotal);
}

QVariant SessionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Column::sessionColumn: return S::columnSession;
    case Column::eligibilityColumn: return S::columnEligibility;
    case Column::estimateColumn: return S::columnEstimate;
    case Column::activeColumn: return S::columnActive;
    case Column::statusColumn: return S::columnStatus;
    default: return {};
    }
}

QVariant SessionsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) return {};
    const SessionRow& r = row(index.row());
    const bool tip = role == Qt::ToolTipRole;
    switch (index.column()) {
    case Column::sessionColumn:
        if (tip) return {};
        return SessionsPresenter::displayTitle(r);
    case Column::eligibilityColumn: {
        const auto badge = SessionCells::eligibility(r);
        return tip ? badge.help : badge.text;
    }
    case Column::estimateColumn: {
        const auto cell = SessionCells::estimate(r, display_);
        return tip ? cell.help : cell.text;
    }
    case Column::activeColumn:
        if (tip) return {};
        return DateText::relative(r.modified(), now_);
    case Column::statusColumn: {
        const auto status = SessionCells::status(r.state);
        if (tip) return status.help;
        if (status.kind == SessionCells::Status::Kind::bar)
            return QString::number(static_cast<int>(std::clamp(status.progress, 0.0, 1.0) * 100)) +
                   QStringLiteral("%");
        return status.text;
    }
    default: return {};
    }
}

int SessionsTableModel::displayRowOf(int modelIndex) const {
    if (modelIndex < 0 || modelIndex >= static_cast<int>(displayOf_.size())) return -1;
    return displayOf_[static_cast<size_t>(modelIndex)];
}

int SessionsTableModel::displayRowOf(const std::filesystem::path& url) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id() == url) return static_cast<int>(i);
    }
    return -1;
}

void SessionsTableModel::present(std::vector<SessionRow> rows, std::vector<int> modelIndices, int modelRowCount) {
    const bool sameRows = rows.size() == rows_.size() && modelIndices == modelIndices_ &&
                          std::equal(rows.begin(), rows.end(), rows_.begin(),
                                     [](const SessionRow& a, const SessionRow& b) {
                                         return a.id().native() == b.id().native();
                                     });
    displayOf_.assign(static_cast<size_t>(std::max(0, modelRowCount)), -1);
    for (size_t i = 0; i < modelIndices.size(); ++i) {
        const int m = modelIndices[i];
        if (m >= 0 && m < modelRowCount) displayOf_[static_cast<size_t>(m)] = static_cast<int>(i);
    }
    if (!sameRows) {
        beginResetModel();
        rows_ = std::move(rows);
        modelIndices_ = std::move(modelIndices);
        endResetModel();
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) replace(static_cast<int>(i), std::move(rows[i]));
}

void SessionsTableModel::show(std::vector<int> modelIndices, const std::vector<SessionRow>& modelRows, bool replaced) {
    const int modelRowCount = static_cast<int>(modelRows.size());
    if (replaced) {
        std::vector<SessionRow> rows;
        rows.reserve(modelIndices.size());
        for (int m : modelIndices) rows.push_back(modelRows[static_cast<size_t>(m)]);
        present(std::move(rows), std::move(modelIndices), modelRowCount);
        return;
    }
    if (modelIndices == modelIndices_) return;
    beginResetModel();
    // The rows held are the model's rows as they are now: move them over.
    std::vector<SessionRow> rows;
    rows.reserve(modelIndices.size());
    for (int m : modelIndices) {
        const int held = displayRowOf(m);
        rows.push_back(held >= 0 ? std::move(rows_[static_cast<size_t>(held)]) : modelRows[static_cast<size_t>(m)]);
    }
    rows_ = std::move(rows);
    modelIndices_ = std::move(modelIndices);
    displayOf_.assign(static_cast<size_t>(modelRowCount), -1);
    for (size_t i = 0; i < modelIndices_.size(); ++i) displayOf_[static_cast<size_t>(modelIndices_[i])] = static_cast<int>(i);
    endResetModel();
}

void SessionsTableModel::replace(int displayRow, SessionRow row) {
    if (displayRow < 0 || displayRow >= rowCount()) return;
    SessionRow& held = rows_[static_cast<size_t>(displayRow)];
    const auto [first, last] = changedColumns(held, row);
    held = std::move(row);
    if (first <= last) emit dataChanged(index(displayRow, first), index(displayRow, last));
}

std::pair<int, int> SessionsTableModel::changedColumns(const SessionRow& before, const SessionRow& after) {
    const bool stateChanged = !(before.state == after.state);
    const bool eligibilityChanged = !(before.eligibility() == after.eligibility()) ||
                                    before.state.flags != after.state.flags;
    const bool estimateChanged = eligibilityChanged || !(before.estimate == after.estimate);
    const bool sessionChanged = !(before.session == after.session) || !(before.identity == after.identity) ||
                                eligibilityChanged;  // the badge stands in the cell while inspecting
    const bool changed[Column::columnTotal] = {sessionChanged, eligibilityChanged, estimateChanged,
                                               before.modified() != after.modified(), stateChanged};
    int first = Column::columnTotal;
    int last = -1;
    for (int c = 0; c < Column::columnTotal; ++c) {
        if (!changed[c]) continue;
        first = std::min(first, c);
        last = c;
    }
    return {first, last};
}

void SessionsTableModel::setDisplay(DisplayCurrency display) {
    if (display == display_) return;
    display_ = std::move(display);
    if (!rows_.empty()) emit dataChanged(index(0, Column::estimateColumn), index(rowCount() - 1, Column::estimateColumn));
}

void SessionsTableModel::setNow(Instant now) {
    now_ = now;
    if (!rows_.empty()) emit dataChanged(index(0, Column::activeColumn), index(rowCount() - 1, Column::activeColumn));
}

void SessionsTableModel::setInspecting(bool inspecting) {
    if (inspecting == inspecting_) return;
    inspecting_ = inspecting;
    if (!rows_.empty()) emit dataChanged(index(0, Column::sessionColumn), index(rowCount() - 1, Column::sessionColumn));
}

}  // namespace vt
