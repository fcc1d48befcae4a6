#pragma once

#include <QString>

#include <array>
#include <map>
#include <optional>

namespace vt {

// Which columns of the sessions table show. The four optional columns give
// way while the inspector is open and come back, as they were, when it closes.
class SessionColumns {
public:
    enum class Column { session, eligibility, estimate, active, status };
    enum class Visibility { automatic, visible, hidden };

    static constexpr std::array<Column, 5> all{Column::session, Column::eligibility, Column::estimate, Column::active,
                                               Column::status};
    static constexpr std::array<Column, 4> optional{Column::eligibility, Column::estimate, Column::active,
                                                    Column::status};

    static QString identifier(Column column);
    static bool hideable(Column column) { return column != Column::session; }

    Visibility visibility(Column column) const;
    bool isShown(Column column) const { return visibility(column) != Visibility::hidden; }
    // The user's change; the Session column always shows.
    void setVisibility(Column column, Visibility visibility);

    // Tells whether a row is inspected. The first call always acts; later
    // calls act only when the answer changes.
    void inspectorChanged(bool inspected);
    bool hasSaved() const { return !saved_.empty(); }

private:
    std::map<Column, Visibility> columns_;
    std::map<Column, Visibility> saved_;
    std::optional<bool> inspected_;
};

}  // namespace vt
