#include "model/SessionReadPool.h"

#include "model/Background.h"
#include "model/ScanRules.h"

#include "service/Ledger.h"
#include "sessions/SessionReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>

namespace vt {

// Lives on the GUI thread: where results go, and the promise kept once the
// last reader has ended.
struct SessionReadPool::Inbox {
    ResultHandler onResult;
    size_t readersLeft = 0;
    QPromise<void> done;
};

// Shared by the readers.
struct SessionReadPool::Feed {
    std::vector<DiscoveredSession> sessions;
    std::optional<LedgerLoad> ledger;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::atomic<size_t> next{0};
    std::shared_ptr<Inbox> inbox;
};

namespace {

// Runs `deliver` on the GUI thread. The application object outlives every
// model, so a reader never touches a model that may be gone. Deliveries from
// one reader arrive in the order it posted them.
template <class F>
void post(F deliver) {
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(deliver), Qt::QueuedConnection);
}

}  // namespace

SessionReadPool::SessionReadPool(std::vector<DiscoveredSession> sessions, LedgerLoad ledger,
                                 std::shared_ptr<std::atomic<bool>> cancelled, size_t inFlight,
                                 ResultHandler onResult)
    : inbox_(std::make_shared<Inbox>()) {
    inbox_->onResult = std::move(onResult);
    inbox_->done.start();
    auto feed = std::make_shared<Feed>();
    feed->sessions = std::move(sessions);
    feed->ledger = std::move(ledger);
    feed->cancelled = std::move(cancelled);
    feed->inbox = inbox_;
    inbox_->readersLeft = std::min(inFlight, feed->sessions.size());
    if (inbox_->readersLeft == 0) inbox_->done.finish();
    for (size_t i = 0; i < inbox_->readersLeft; ++i) background::workers().start([feed] { runReader(feed); });
}

SessionReadPool::~SessionReadPool() {
    inbox_->onResult = nullptr;
}

SessionReadPool::Result SessionReadPool::read(const DiscoveredSession& session, const Ledger* ledger) {
    Result result{session, std::nullopt, false, SendState()};
    try {
        result.identity = SessionReader::identity(session.url, session.source);
    } catch (const SessionIdentityError& error) {
        if (error.code() == SessionIdentityError::Code::tooLarge) {
            const SessionIdentityError::Figures& figures = error.figures();
            qWarning("Session file %s is too large to read: parsing its line of %zu bytes would hold %zu bytes, "
                     "over the %zu a read may take",
                     session.url.c_str(), figures.lineBytes, figures.neededBytes, figures.boundBytes);
            result.tooLarge = true;
        }
        return result;
    } catch (...) {
        return result;
    }
    if (ledger && ScanRules::isSession(*result.identity))
        result.sendState = ledger->sendState(session.url, result.identity->byteSize);
    return result;
}

void SessionReadPool::runReader(const std::shared_ptr<Feed>& feed) {
    for (;;) {
        if (feed->cancelled && feed->cancelled->load()) break;
        const size_t index = feed->next.fetch_add(1);
        if (index >= feed->sessions.size()) break;
        post([inbox = feed->inbox, result = read(feed->sessions[index], feed->ledger->get().get())] {
            if (inbox->onResult) inbox->onResult(result);
        });
    }
    post([inbox = feed->inbox] {
        if (--inbox->readersLeft == 0) inbox->done.finish();
    });
}

QCoro::Task<> SessionReadPool::finished() {
    QFuture<void> done = inbox_->done.future();
    co_await done;
}

}  // namespace vt
