#pragma once

#include "model/SessionRow.h"
#include "service/SendState.h"
#include "sessions/SessionIdentity.h"
#include "sessions/ValueEstimate.h"

#include <string>

namespace vt {

// The pure rules of a scan: which files count as sessions, the state a row
// takes from the send ledger, and the key that ties a row to its estimate.
namespace ScanRules {

// A source was detected and at least two conversational messages were read.
bool isSession(const SessionIdentity& identity);

// The row state of a read file: notASession, else what the ledger says of it
// (`ledger` is only looked at for a session).
SessionRow::State stateFor(const SessionIdentity& identity, const SendState& ledger);

// contentSha256 + ":" + "1" for a file under a sub-agent path, else "0" (the
// path decides, not the content).
std::string estimateKey(const SessionIdentity& identity, bool subagentByPath);
std::string estimateKey(const SessionRow& row);  // row must have an identity
// The same key written over `key`, whose room is kept from one call to the next.
void writeEstimateKey(const SessionRow& row, std::string& key);

// Shown when the service could not be asked: eligible, no range, known, so the
// row stops saying "Checking…". Never cached, so the next scan asks again.
ValueEstimate substituteEstimate();

}  // namespace ScanRules
}  // namespace vt
