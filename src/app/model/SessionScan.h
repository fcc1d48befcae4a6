#pragma once

#include "model/AppModel.h"

namespace vt {

// The scan of local sessions: discovery and reading off the GUI thread, ledger states, and the estimates merged into the rows.
class SessionScan {
public:
    explicit SessionScan(AppModel& model);
    ~SessionScan();
    SessionScan(const SessionScan&) = delete;
    SessionScan& operator=(const SessionScan&) = delete;

    // Cancels the running scan and starts a new one.
    void refresh();
    QCoro::Task<> loadEstimates();
    // Puts every cached estimate into the rows whose key it matches.
    void apply();
    const std::map<std::string, ValueEstimate>& estimateCache() const;

private:
    AppModel& model_;
};

}  // namespace vt
