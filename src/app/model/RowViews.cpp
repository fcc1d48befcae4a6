/*
 * Filters and totals session rows for display without changing them. All the views go through
 * listed(), so the sub-agent setting affects the list, the totals and the counts alike.
 */
#include "model/RowViews.h"

namespace vt::RowViews {

bool listed(const SessionRow& row, bool showSubagents) {
    return showSubagents || !row.isSubagent();
}

std::vector<SessionRow> visible(const std::vector<SessionRow>& rows, bool showSubagents) {
    std::vector<SessionRow> shown;
    shown.reserve(rows.size());
    for (const SessionRow& row : rows) {
        if (listed(row, showSubagents)) shown.push_back(row);
    }
    return shown;
}

ReadySummary ready(const std::vector<SessionRow>& rows, bool showSubagents) {
    ReadySummary summary;
    for (const SessionRow& row : rows) {
        if (!listed(row, showSubagents)) continue;
        // Both tests must pass. Two such rows estimated at 100 to 300 and 50 to 200 cents give a
        // count of 2, low 150 and high 500.
        if (!row.sendable() || row.eligibility().kind != SessionRow::Eligibility::Kind::eligible) continue;
        summary.count += 1;
        summary.low += row.estimate.lowCents;
        summary.high += row.estimate.highCents;
    }
    return summary;
}

int count(const std::vector<SessionRow>& rows, SessionSource source, bool showSubagents) {
    int found = 0;
    for (const SessionRow& row : rows) {
        if (row.session.source == source && listed(row, showSubagents)) ++found;
    }
    return found;
}

}  // namespace vt::RowViews
