/*
 * Answers a table view's questions from a private copy of the session rows plus a list of model
 * indices that says which rows show and in what order. Two maps tie the numberings together:
 * modelIndices_ goes from display row to model index, displayOf_ goes back, and choose() rebuilds
 * both. show() takes a whole new list or choice, while update() replaces one row and signals just
 * the span of columns that differ. Replacing rows or changing a location also marks the location
 * order stale; byLocation() re-sorts on the next request, and heldIn() walks that order.
 */
#include "sessions/SessionsTableModel.h"

#include "model/DateText.h"
#include "sessions/SessionCells.h"
#include "sessions/SessionsPresenter.h"
#include "sessions/SessionsStrings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace vt {

namespace S = SessionsStrings;

SessionsTableModel::SessionsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int SessionsTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(modelIndices_.size());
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
    // row() does no bounds check, so a stale or invalid index has to stop here.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) return {};
    const SessionRow& r = row(index.row());
    const bool tip = role == Qt::ToolTipRole;
    switch (index.column()) {
    case Column::sessionColumn:
        if (tip) return {};
        return SessionsPresenter::displayTitle(r);
    case Column::eligibilityColumn: {
        const auto badge = SessionCells::eligibility(r, pricing_);
        return tip ? badge.help : badge.text;
    }
    case Column::estimateColumn: {
        const auto cell = SessionCells::estimate(r, display_, pricing_);
        return tip ? cell.help : cell.text;
    }
    case Column::activeColumn:
        if (tip) return {};
        // The phrase is relative to the last setNow(), so it ages only when that is called again.
        return DateText::relative(r.modified(), now_);
    case Column::statusColumn: {
        const auto status = SessionCells::status(r.state);
        if (tip) return status.help;
        // Progress is clamped and then truncated: 0.759 reads 75%, 1.2 reads 100%, and 100% never
        // appears before progress reaches 1.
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
    // A linear search over shown rows; a row that is held but filtered out gives -1.
    for (int r = 0; r < rowCount(); ++r) {
        if (row(r).id() == url) return r;
    }
    return -1;
}

std::vector<SessionRow> SessionsTableModel::rows() const {
    std::vector<SessionRow> out;
    out.reserve(modelIndices_.size());
    for (int m : modelIndices_) out.push_back(held_[static_cast<size_t>(m)]);
    return out;
}

void SessionsTableModel::choose(std::vector<int> modelIndices) {
    modelIndices_ = std::move(modelIndices);
    // Sized by held_, so held_ must already be current and each index must lie within it. With
    // five rows held and {4, 1} chosen, displayOf_ becomes {-1, 1, -1, -1, 0}.
    displayOf_.assign(held_.size(), -1);
    for (size_t i = 0; i < modelIndices_.size(); ++i) displayOf_[static_cast<size_t>(modelIndices_[i])] = static_cast<int>(i);
}

void SessionsTableModel::show(std::vector<int> modelIndices, const std::vector<SessionRow>& modelRows, bool replaced) {
    if (!replaced) {
        // A reset makes views drop their selection and current cell, so an unchanged choice must
        // not cause one.
        if (modelIndices == modelIndices_) return;
        beginResetModel();
        choose(std::move(modelIndices));
        endResetModel();
        return;
    }
    // The same rows in the same order: change them in place.
    const bool sameRows =
        modelIndices == modelIndices_ && modelRows.size() == held_.size() &&
        std::all_of(modelIndices.begin(), modelIndices.end(), [&](int m) {
            // Only shown rows are compared here; a hidden row with a new location is still handled
            // by update(). The size check before this keeps the index in range for both lists.
            return held_[static_cast<size_t>(m)].id().native() == modelRows[static_cast<size_t>(m)].id().native();
        });
    if (sameRows) {
        for (size_t m = 0; m < modelRows.size(); ++m) update(static_cast<int>(m), modelRows[m]);
        return;
    }
    beginResetModel();
    // The rows go in before choose(), which sizes displayOf_ from them, and all of it stays
    // between begin and end so that no view sees the maps half changed.
    held_ = modelRows;
    byLocationStale_ = true;
    ++rowsVersion_;
    choose(std::move(modelIndices));
    endResetModel();
}

namespace {

// Where two texts first differ, eight bytes at a time: locations share long
// beginnings.
size_t firstDifference(const std::string& a, const std::string& b) {
    const size_t size = std::min(a.size(), b.size());
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        // The differing byte is somewhere in this block; the byte loop below finds it, and also
        // covers a tail shorter than eight.
        if (x != y) break;
    }
    while (at < size && a[at] == b[at]) ++at;
    return at;
}

bool locationTextLess(const std::string& a, const std::string& b) {
    // Equal texts and a longer text whose beginning is b both end at b.size() and are not less,
    // which keeps the ordering strict as std::sort requires. A separator sorts first: "/a/b" comes
    // before "/a-b", although '-' has the lower byte value.
    const size_t at = firstDifference(a, b);
    if (at == b.size()) return false;
    if (at == a.size()) return true;
    if (a[at] == '/') return true;
    if (b[at] == '/') return false;
    return static_cast<unsigned char>(a[at]) < static_cast<unsigned char>(b[at]);
}

}  // namespace

const std::vector<int>& SessionsTableModel::byLocation() const {
    if (byLocationStale_) {
        byLocation_.resize(held_.size());
        std::iota(byLocation_.begin(), byLocation_.end(), 0);
        std::sort(byLocation_.begin(), byLocation_.end(), [this](int a, int b) {
            return locationTextLess(held_[static_cast<size_t>(a)].id().native(), held_[static_cast<size_t>(b)].id().native());
        });
        // The returned reference is to this cache, so its contents change on the first call after
        // a location changes.
        byLocationStale_ = false;
    }
    return byLocation_;
}

std::vector<char> SessionsTableModel::heldIn(const std::set<std::filesystem::path>& locations) const {
    // Flags are by model index, hidden rows included.
    std::vector<char> in(held_.size(), 0);
    const auto location = [this](int m) -> const std::string& { return held_[static_cast<size_t>(m)].id().native(); };
    const std::vector<int>& order = byLocation();
    size_t at = 0;
    const std::string* previous = nullptr;
    for (const std::filesystem::path& wanted : locations) {
        // The set is in the paths' order; where that is not the text order
        // (paths that are not plain), a walk in step would miss rows.
        if (previous && !locationTextLess(*previous, wanted.native())) {
            // Starts over with a lookup per row, overwriting whatever flags the walk had set so
            // far.
            for (size_t m = 0; m < held_.size(); ++m) in[m] = locations.contains(held_[m].id()) ? 1 : 0;
            return in;
        }
        previous = &wanted.native();
        while (at < order.size() && locationTextLess(location(order[at]), wanted.native())) ++at;
        // Several rows may share a location, so the whole run is flagged. The position itself
        // stays at the run's start; the next wanted location is greater and skips past it.
        for (size_t same = at; same < order.size() && location(order[same]) == wanted.native(); ++same)
            in[static_cast<size_t>(order[same])] = 1;
    }
    return in;
}

void SessionsTableModel::update(int modelIndex, const SessionRow& row) {
    if (modelIndex < 0 || modelIndex >= static_cast<int>(held_.size())) return;
    SessionRow& held = held_[static_cast<size_t>(modelIndex)];
    if (held.id().native() != row.id().native()) {
        byLocationStale_ = true;
        ++rowsVersion_;
    }
    const int displayRow = displayOf_[static_cast<size_t>(modelIndex)];
    // The comparison must come before held is overwritten. A hidden row gets {1, 0}, an empty
    // span, so nothing is signalled for it.
    const auto [first, last] = displayRow >= 0 ? changedColumns(held, row) : std::pair<int, int>{1, 0};
    // Stored before the signal, because views may read data() while handling it.
    held = row;
    if (first <= last) emit dataChanged(index(displayRow, first), index(displayRow, last));
}

std::pair<int, int> SessionsTableModel::changedColumns(const SessionRow& before, const SessionRow& after) {
    const bool stateChanged = !(before.state == after.state);
    // A row read while nothing prices it settles from "Checking…" without
    // its eligibility changing.
    const bool eligibilityChanged = !(before.eligibility() == after.eligibility()) ||
                                    before.state.flags != after.state.flags ||
                                    (before.state.kind == SessionRow::State::Kind::reading) !=
                                        (after.state.kind == SessionRow::State::Kind::reading);
    // The estimate cell is built from the whole row, so a change in eligibility repaints it even
    // when the estimate is equal.
    const bool estimateChanged = eligibilityChanged || !(before.estimate == after.estimate);
    const bool sessionChanged = !(before.session == after.session) || !(before.identity == after.identity) ||
                                eligibilityChanged;  // the badge stands in the cell while inspecting
    // Listed in the order of the Column enum, since the loop below uses the position as the column
    // number.
    const bool changed[Column::columnTotal] = {sessionChanged, eligibilityChanged, estimateChanged,
                                               before.modified() != after.modified(), stateChanged};
    int first = Column::columnTotal;
    int last = -1;
    for (int c = 0; c < Column::columnTotal; ++c) {
        if (!changed[c]) continue;
        first = std::min(first, c);
        last = c;
    }
    // One span covers all changes: if only columns 0 and 3 differ the result is {0, 3}, repainting
    // 1 and 2 as well. No change leaves {5, -1}.
    return {first, last};
}

void SessionsTableModel::setDisplay(DisplayCurrency display) {
    if (display == display_) return;
    display_ = std::move(display);
    // With no rows the last row would be -1, which gives an invalid index.
    if (rowCount() > 0) emit dataChanged(index(0, Column::estimateColumn), index(rowCount() - 1, Column::estimateColumn));
}

void SessionsTableModel::setNow(Instant now) {
    // Signals even for an equal time, so each call repaints the column.
    now_ = now;
    if (rowCount() > 0) emit dataChanged(index(0, Column::activeColumn), index(rowCount() - 1, Column::activeColumn));
}

void SessionsTableModel::setInspecting(bool inspecting) {
    if (inspecting == inspecting_) return;
    inspecting_ = inspecting;
    // The text from data() does not depend on this flag; the signal is there to get the cells
    // redrawn.
    if (rowCount() > 0) emit dataChanged(index(0, Column::sessionColumn), index(rowCount() - 1, Column::sessionColumn));
}

}  // namespace vt
