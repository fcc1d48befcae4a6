/*
 * Decides a scanned file's row state and builds the key for its estimate. The result depends on
 * the arguments alone, and the order of the checks in stateFor() sets which state wins.
 */
#include "model/ScanRules.h"

namespace vt::ScanRules {

bool isSession(const SessionIdentity& identity) {
    return identity.source.has_value() && identity.messageCount >= 2;
}

SessionRow::State stateFor(const SessionIdentity& identity, const SendState& ledger) {
    using State = SessionRow::State;
    if (!isSession(identity)) return State::notASession();
    // A submitted or duplicate entry returns before today's content flags are looked at, so new
    // flags do not change that row.
    if (const SendState::Recorded* recorded = ledger.asRecorded()) {
        switch (recorded->entry.status) {
        case LedgerEntry::Status::submitted: return State::sent(recorded->entry.uploadId);
        case LedgerEntry::Status::duplicate: return State::duplicate();
        // Flagged when sent stays flagged until it grows, even with no flag today.
        case LedgerEntry::Status::flagged: return State::flagged(identity.contentFlags);
        }
    }
    // Checked before growth, so a grown file with flags shows as flagged.
    if (!identity.contentFlags.empty()) return State::flagged(identity.contentFlags);
    return ledger.asGrown() ? State::grown() : State::ready();
}

std::string estimateKey(const SessionIdentity& identity, bool subagentByPath) {
    std::string key;
    key.reserve(identity.contentSha256.size() + 2);
    key += identity.contentSha256;
    key += subagentByPath ? ":1" : ":0";
    return key;
}

std::string estimateKey(const SessionRow& row) {
    return estimateKey(*row.identity, row.session.isSubagentByPath);
}

void writeEstimateKey(const SessionRow& row, std::string& key) {
    // Must build the same text as estimateKey(), or a row would no longer match its estimate.
    key.assign(row.identity->contentSha256);
    key += row.session.isSubagentByPath ? ":1" : ":0";
}

ValueEstimate substituteEstimate() {
    return ValueEstimate(true, std::nullopt, 0, 0, {}, {}, true);
}

}  // namespace vt::ScanRules
