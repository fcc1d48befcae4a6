#pragma once

#include <QFuture>
#include <QCoroTask>

#include <filesystem>
#include <memory>

namespace vt {

class Ledger;

// The send ledger, loaded on a worker. Loading takes the ledger's lock file,
// which another process may hold for a long while, and the GUI thread never
// waits on it: the load starts when the model is made and every user of the
// ledger waits for it off the GUI thread, or awaits loaded() there.
//
// A copy shares the same load, so work handed to a worker takes one along.
class LedgerLoad {
public:
    // Starts loading "ledger.json" in `folder` (created 0700 when missing).
    explicit LedgerLoad(const std::filesystem::path& folder);

    // The ledger, blocking until it is loaded: for workers (and tests).
    std::shared_ptr<Ledger> get() const;
    bool ready() const;
    // Completes once the ledger is loaded, without blocking the awaiting thread.
    QCoro::Task<> loaded() const;

private:
    QFuture<std::shared_ptr<Ledger>> future_;
};

}  // namespace vt
