#include "model/LedgerLoad.h"

#include "model/Background.h"

#include "service/Ledger.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace vt {

namespace {

// Takes the future by value: the coroutine holds nothing of the LedgerLoad,
// which may be gone when the load ends.
QCoro::Task<> awaitLoad(QFuture<std::shared_ptr<Ledger>> future) {
    co_await future;
}

}  // namespace

LedgerLoad::LedgerLoad(const std::filesystem::path& folder)
    : future_(QtConcurrent::run(&background::workers(), [folder] { return Ledger::inFolder(folder); })) {}

std::shared_ptr<Ledger> LedgerLoad::get() const {
    // A worker that asks before the load has begun runs it itself, so a full
    // pool cannot wait on a load that never gets a thread.
    return future_.result();
}

bool LedgerLoad::ready() const {
    return future_.isFinished();
}

QCoro::Task<> LedgerLoad::loaded() const {
    return awaitLoad(future_);
}

}  // namespace vt
