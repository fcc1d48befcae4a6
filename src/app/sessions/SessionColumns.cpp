/*
 * Holds a visibility per sessions table column and hides the optional ones while a row is
 * inspected. A column without an entry counts as automatic, so the map can start empty.
 * inspectorChanged copies the choices into saved_ on opening and writes them back on closing, so a
 * choice made in between is overwritten by the saved one.
 */
#include "sessions/SessionColumns.h"

namespace vt {

QString SessionColumns::identifier(Column column) {
    switch (column) {
    case Column::session: return QStringLiteral("session");
    case Column::eligibility: return QStringLiteral("eligibility");
    case Column::estimate: return QStringLiteral("estimate");
    case Column::active: return QStringLiteral("active");
    case Column::status: return QStringLiteral("status");
    }
    return {};
}

SessionColumns::Visibility SessionColumns::visibility(Column column) const {
    const auto it = columns_.find(column);
    return it == columns_.end() ? Visibility::automatic : it->second;
}

void SessionColumns::setVisibility(Column column, Visibility visibility) {
    if (!hideable(column)) return;
    columns_[column] = visibility;
}

void SessionColumns::inspectorChanged(bool inspected) {
    if (inspected_ == inspected) return;
    inspected_ = inspected;
    if (inspected) {
        saved_.clear();
        for (Column column : optional) {
            saved_[column] = visibility(column);
            columns_[column] = Visibility::hidden;
        }
        return;
    }
    // A first call with false gets here with nothing saved and must leave the columns alone.
    if (saved_.empty()) return;
    for (Column column : optional) {
        const auto it = saved_.find(column);
        columns_[column] = it == saved_.end() ? Visibility::automatic : it->second;
    }
    saved_.clear();
}

}  // namespace vt
