#pragma once

#include "model/ReadySummary.h"
#include "model/SessionRow.h"

#include "sessions/SessionSource.h"

#include <vector>

// The model's read-only views over its session rows. Sub-agent sessions
// count only while they are shown.
namespace vt::RowViews {

// Whether the screens list this row.
bool listed(const SessionRow& row, bool showSubagents);
// The rows the screens list, in row order.
std::vector<SessionRow> visible(const std::vector<SessionRow>& rows, bool showSubagents);
// The listed rows that can be sent and are eligible, with their estimates added up.
ReadySummary ready(const std::vector<SessionRow>& rows, bool showSubagents);
// The listed rows of one source.
int count(const std::vector<SessionRow>& rows, SessionSource source, bool showSubagents);

}  // namespace vt::RowViews
