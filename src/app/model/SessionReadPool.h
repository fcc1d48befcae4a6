#pragma once

#include "model/LedgerLoad.h"

#include "service/SendState.h"
#include "sessions/DiscoveredSession.h"
#include "sessions/SessionIdentity.h"

#include <QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class Ledger;

// Reads session files on the worker pool, at most `inFlight` at once, and
// hands each result to `onResult` on the GUI thread in the order they finish.
// A reader takes the next file as soon as it is done with one, so a busy GUI
// thread never leaves a reader idle; memory stays bounded by the files in
// flight, since a result holds only the identity. Once `cancelled` reads true
// no further file is started.
class SessionReadPool {
public:
    struct Result {
        DiscoveredSession session;
        std::optional<SessionIdentity> identity;  // absent: the file could not be read
        bool tooLarge = false;                    // why not: valid, but too large to read
        SendState sendState;                      // what the ledger says of a session
    };
    using ResultHandler = std::function<void(const Result&)>;

    // GUI thread; the readers start at once.
    SessionReadPool(std::vector<DiscoveredSession> sessions, LedgerLoad ledger,
                    std::shared_ptr<std::atomic<bool>> cancelled, size_t inFlight, ResultHandler onResult);
    // Results still on their way are dropped.
    ~SessionReadPool();
    SessionReadPool(const SessionReadPool&) = delete;
    SessionReadPool& operator=(const SessionReadPool&) = delete;

    // Completes once every reader has ended and every result was handed over.
    QCoro::Task<> finished();

    // Reads one file: any failure (an empty file included) gives no identity.
    static Result read(const DiscoveredSession& session, const Ledger* ledger);

private:
    struct Inbox;
    struct Feed;
    static void runReader(const std::shared_ptr<Feed>& feed);

    std::shared_ptr<Inbox> inbox_;
};

}  // namespace vt
