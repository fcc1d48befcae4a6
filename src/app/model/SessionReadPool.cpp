#include "model/SessionReadPool.h"

#include "model/Background.h"
#include "model/ScanRules.h"

#include "service/Ledger.h"
#include "sessions/SessionReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QTimer>

#include <iterator>
#include <mutex>

namespace vt {

// Where results go. The handler and the promise belong to the GUI thread;
// the mailbox under the mutex is shared with the readers.
struct SessionReadPool::Inbox {
    std::vector<File> files;  // not changed once the readers start
    ResultsHandler onResults;
    QPromise<void> done;
    bool finished = false;
    std::vector<Result> spare;  // an emptied delivery's room, handed back to the mailbox

    std::mutex mutex;
    std::vector<Result> arrived;  // not yet handed over, in finishing order
    size_t readersLeft = 0;
    bool deliveryDue = false;  // a delivery is posted or timed: readers need not post one
};

// Shared by the readers.
struct SessionReadPool::Feed {
    std::optional<LedgerLoad> ledger;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::atomic<size_t> next{0};
    std::shared_ptr<Inbox> inbox;
};

namespace {

// Runs `work` on the GUI thread. The application object outlives every
// model, so a reader never touches a model that may be gone.
template <class F>
void post(F work) {
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

// Runs `work` on the GUI thread after `ms` (called there).
template <class F>
void postAfter(int ms, F work) {
    if (QCoreApplication* application = QCoreApplication::instance())
        QTimer::singleShot(ms, application, std::move(work));
}

}  // namespace

SessionReadPool::File SessionReadPool::File::of(const DiscoveredSession& session) {
    return {session.url.native(), session.source, session.byteSize, session.modified};
}

SessionReadPool::SessionReadPool(std::vector<File> files, LedgerLoad ledger,
                                 std::shared_ptr<std::atomic<bool>> cancelled, size_t inFlight,
                                 ResultsHandler onResults)
    : inbox_(std::make_shared<Inbox>()) {
    inbox_->files = std::move(files);
    inbox_->onResults = std::move(onResults);
    inbox_->done.start();
    auto feed = std::make_shared<Feed>();
    feed->ledger = std::move(ledger);
    feed->cancelled = std::move(cancelled);
    feed->inbox = inbox_;
    const size_t readers = std::min(inFlight, inbox_->files.size());
    inbox_->readersLeft = readers;
    if (readers == 0) {
        inbox_->finished = true;
        inbox_->done.finish();
    }
    for (size_t i = 0; i < readers; ++i) background::workers().start([feed] { runReader(feed); });
}

SessionReadPool::~SessionReadPool() {
    inbox_->onResults = nullptr;
}

SessionReadPool::Result SessionReadPool::read(const File& file, const Ledger* ledger) {
    Result result;
    result.file = &file;
    const std::filesystem::path location(file.location);
    try {
        result.identity = SessionReader::identity(location, file.source);
    } catch (const SessionIdentityError& error) {
        if (error.code() == SessionIdentityError::Code::tooLarge) {
            const SessionIdentityError::Figures& figures = error.figures();
            qWarning("Session file %s is too large to read: parsing its line of %zu bytes would hold %zu bytes, "
                     "over the %zu a read may take",
                     file.location.c_str(), figures.lineBytes, figures.neededBytes, figures.boundBytes);
            result.tooLarge = true;
        }
        return result;
    } catch (...) {
        return result;
    }
    result.kept = std::make_shared<const SessionIdentity>(*result.identity);
    result.location = file.location;
    if (ledger && ScanRules::isSession(*result.identity))
        result.sendState = ledger->sendState(location, result.identity->byteSize);
    return result;
}

void SessionReadPool::runReader(const std::shared_ptr<Feed>& feed) {
    const std::shared_ptr<Inbox>& inbox = feed->inbox;
    const auto hand = [&](std::optional<Result> result) {
        bool postNow = false;
        {
            std::lock_guard lock(inbox->mutex);
            if (result) {
                inbox->arrived.push_back(std::move(*result));
                postNow = !inbox->deliveryDue;
            } else {
                // The last reader to end hands everything over at once, timed delivery or not.
                postNow = --inbox->readersLeft == 0 || !inbox->deliveryDue;
            }
            inbox->deliveryDue = true;
        }
        if (postNow) post([inbox] { deliver(inbox); });
    };
    for (;;) {
        if (feed->cancelled && feed->cancelled->load()) break;
        const size_t index = feed->next.fetch_add(1);
        if (index >= inbox->files.size()) break;
        Result result = read(inbox->files[index], feed->ledger->get().get());
        result.index = index;
        hand(std::move(result));
    }
    hand(std::nullopt);  // after its last result, in the same mailbox
}

void SessionReadPool::deliver(const std::shared_ptr<Inbox>& inbox) {
    std::vector<Result> taken = std::move(inbox->spare);
    taken.clear();
    bool allEnded = false;
    {
        std::lock_guard lock(inbox->mutex);
        taken.swap(inbox->arrived);
        allEnded = inbox->readersLeft == 0;
    }
    QElapsedTimer running;
    running.start();
    for (size_t from = 0; from < taken.size();) {
        const size_t count = std::min(resultsPerCall, taken.size() - from);
        if (inbox->onResults) inbox->onResults(std::span<Result>(taken.data() + from, count));
        from += count;
        if (from < taken.size() && running.elapsed() >= deliveryBudgetMs) {
            // Give the event loop a turn; the rest goes first in the next delivery.
            {
                std::lock_guard lock(inbox->mutex);
                inbox->arrived.insert(inbox->arrived.begin(), std::make_move_iterator(taken.begin() + from),
                                      std::make_move_iterator(taken.end()));
            }
            post([inbox] { deliver(inbox); });
            return;
        }
    }
    const bool handedOver = !taken.empty();
    taken.clear();
    inbox->spare = std::move(taken);
    if (allEnded) {
        if (!inbox->finished) {
            inbox->finished = true;
            inbox->done.finish();
        }
        return;
    }
    // While results keep coming, the next ones are taken together a little
    // later: one wake of the GUI thread for many results, not one for each.
    bool idle = false;
    if (!handedOver) {
        std::lock_guard lock(inbox->mutex);
        idle = inbox->arrived.empty();
        // Nothing came meanwhile: the next result is posted as it comes.
        if (idle) inbox->deliveryDue = false;
    }
    if (!idle) postAfter(deliveryIntervalMs, [inbox] { deliver(inbox); });
}

QCoro::Task<> SessionReadPool::finished() {
    QFuture<void> done = inbox_->done.future();
    co_await done;
}

}  // namespace vt
