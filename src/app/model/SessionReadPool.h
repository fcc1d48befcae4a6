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
#include <span>
#include <string>
#include <vector>

namespace vt {

class Ledger;

// Reads session files on the worker pool, at most `inFlight` at once, and
// hands the results to `onResults` on the GUI thread in the order they
// finished. A reader takes the next file as soon as it is done with one, so a
// busy GUI thread never leaves a reader idle; memory stays bounded by the
// files in flight, since a result holds only the identity. Once `cancelled`
// reads true no further file is started.
//
// Results travel in batches: a reader posts a delivery only when none is
// due; a delivery hands over what has arrived by then, a few dozen results at
// a time, yielding to the event loop when it has run for a few milliseconds so
// that the GUI thread never stalls on a burst, and while results keep coming
// the next delivery follows a few milliseconds later instead of at once. The
// last reader to end posts the final delivery at once.
class SessionReadPool {
public:
    // A file to read: what a reader needs of its DiscoveredSession, with the
    // location as text (a copied path copies each of its parts as well).
    struct File {
        std::string location;
        SessionSource source = SessionSource::codex;
        int64_t byteSize = 0;  // as discovered
        Instant modified;      // as discovered
        static File of(const DiscoveredSession& session);
    };
    struct Result {
        size_t index = 0;                        // of the file in the list the pool was given
        const File* file = nullptr;              // that file, kept by the pool
        std::optional<SessionIdentity> identity;  // absent: the file could not be read
        // The same identity and the file's location, copied by the reader for
        // a cache to keep (absent with `identity`): the GUI thread takes them
        // without copying.
        std::shared_ptr<const SessionIdentity> kept;
        std::string location;
        bool tooLarge = false;                    // why not: valid, but too large to read
        SendState sendState;                      // what the ledger says of a session
    };
    // Takes results in finishing order; it may move from them.
    using ResultsHandler = std::function<void(std::span<Result>)>;

    // GUI thread; the readers start at once.
    SessionReadPool(std::vector<File> files, LedgerLoad ledger,
                    std::shared_ptr<std::atomic<bool>> cancelled, size_t inFlight, ResultsHandler onResults);
    // Results still on their way are dropped.
    ~SessionReadPool();
    SessionReadPool(const SessionReadPool&) = delete;
    SessionReadPool& operator=(const SessionReadPool&) = delete;

    // Completes once every reader has ended and every result was handed over.
    QCoro::Task<> finished();

    // Reads one file: any failure (an empty file included) gives no identity.
    static Result read(const File& file, const Ledger* ledger);

    // Results handed over per call of the handler.
    static constexpr size_t resultsPerCall = 32;
    // A delivery that has run this long leaves the rest to the next one.
    static constexpr int deliveryBudgetMs = 4;
    // Between deliveries while results keep coming.
    static constexpr int deliveryIntervalMs = 5;

private:
    struct Inbox;
    struct Feed;
    static void runReader(const std::shared_ptr<Feed>& feed);
    static void deliver(const std::shared_ptr<Inbox>& inbox);

    std::shared_ptr<Inbox> inbox_;
};

}  // namespace vt
