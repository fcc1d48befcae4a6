#pragma once

#include "model/AppModel.h"
#include "model/SessionReadPool.h"

#include "text/SeededHash.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

namespace vt {

// The scan of local sessions: discovery, row building and reading off the GUI
// thread, ledger states, and the estimates merged into the rows.
//
// Each refresh() starts a new generation and cancels the previous one: after
// every wait a scan checks that its generation is still the current one and
// otherwise changes nothing (no rows, no `scanning`, no estimates or errors).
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
    const std::unordered_map<std::string, ValueEstimate, SeededHash>& estimateCache() const;

    // At most this many files are read at once.
    static constexpr size_t readsInFlight = 4;
    // Records per estimate call.
    static constexpr size_t estimateSlice = 500;
    static constexpr const char* estimateFailedMessage =
        "Couldn't get estimates from Vellumtide. They'll show once it's reachable.";

private:
    // An identity read, with the size and time of the file when it was read.
    struct CacheEntry {
        int64_t byteSize = 0;
        Instant modified;
        std::shared_ptr<const SessionIdentity> identity;
    };
    // Identities by file location. Written on the GUI thread only; the
    // listing worker reads it while it builds the rows, so every use locks.
    struct Cache {
        std::mutex mutex;
        std::unordered_map<std::string, CacheEntry, SeededHash> entries;
        // The entry's identity when it was read at this size and time.
        std::shared_ptr<const SessionIdentity> find(const DiscoveredSession& session);
        // The entry's identity for this location, whenever it was read.
        std::shared_ptr<const SessionIdentity> find(const std::filesystem::path& file);
    };
    struct Listing;
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;
    // One record to ask for: its key, the identity it is built from, and the path flag.
    struct Request {
        std::string key;
        std::shared_ptr<const SessionIdentity> identity;
        bool subagentByPath = false;
    };
    using Answers = std::map<std::string, ValueEstimate>;  // as the client gives them
    struct EarlyAsking;

    QCoro::Task<> scan(uint64_t generation, CancelFlag cancelled, Discovery discovery,
                       std::set<SessionSource> sources);
    // Rules that depend on the rows as they are now, applied to the worker's rows.
    void keepRowsMarkedMeanwhile(Listing& listing) const;
    // False when the scan stopped being current.
    QCoro::Task<bool> readIdentities(uint64_t generation, CancelFlag cancelled, std::shared_ptr<EarlyAsking> early,
                                     std::vector<SessionReadPool::File> waiting);
    void take(SessionReadPool::Result& result);
    // The row of a read result: where the scan put it, or found again by location.
    int rowOf(const SessionReadPool::Result& result) const;
    // `early`: what the scan asked for while it read, if it did.
    QCoro::Task<> estimates(uint64_t generation, CancelFlag cancelled, std::shared_ptr<EarlyAsking> early = {});
    // Gathers the keys of the rows read so far, in row order, and asks for a
    // slice once a whole one is gathered and none is on its way.
    void gather(EarlyAsking& early);
    void askEarly(uint64_t generation, const CancelFlag& cancelled, const std::shared_ptr<EarlyAsking>& early);
    QCoro::Task<> askWhileReading(uint64_t generation, CancelFlag cancelled, std::shared_ptr<EarlyAsking> early);
    Request requestFor(const SessionRow& row, std::string key) const;
    // Asks for one slice on a worker: the answers, or the failure.
    static QCoro::Task<std::pair<Answers, std::exception_ptr>> ask(std::shared_ptr<const APIClient> client,
                                                                   CancelFlag cancelled, std::vector<Request> slice);
    void merge(Answers& answers);
    // Puts a slice's answers, merged into the cache, into the gathered rows waiting for them.
    void applyAnswers(EarlyAsking& early, const Answers& answers);
    void fail(std::exception_ptr failure);
    void substituteUnknown();
    bool current(const QPointer<AppModel>& alive, uint64_t generation) const;
    CancelFlag cancelFlag();

    AppModel& model_;
    uint64_t generation_ = 0;
    CancelFlag cancelled_;  // set when the current generation is superseded
    std::shared_ptr<Cache> cache_;
    std::unordered_map<std::string, ValueEstimate, SeededHash> estimateCache_;
    std::vector<int> readingAt_;  // the row of each file the current scan reads, in reading order
};

}  // namespace vt
