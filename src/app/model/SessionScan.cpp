#include "model/SessionScan.h"

#include "model/Background.h"
#include "model/ScanRules.h"
#include "model/SessionReadPool.h"

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/Ledger.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <unordered_map>

namespace vt {

// What discovery found, with the ledger's answer for each file whose cached
// identity still holds (looked up on the worker: the ledger's lock is shared
// with uploads, and the GUI thread never waits on it).
struct SessionScan::Listing {
    std::vector<DiscoveredSession> sessions;
    std::vector<SendState> ledger;
};

namespace {

// What the worker needs to know of a cached identity to ask the ledger.
struct CachedFile {
    int64_t byteSize = 0;
    Instant modified;
    int64_t readByteSize = 0;
    bool isSession = false;
};
using CachedFiles = std::map<std::filesystem::path, CachedFile>;

bool unchanged(int64_t byteSize, Instant modified, const DiscoveredSession& session) {
    return byteSize == session.byteSize && modified == session.modified;
}

SendState lookUp(const Ledger* ledger, const std::filesystem::path& file, int64_t byteSize) {
    return ledger ? ledger->sendState(file, byteSize) : SendState();
}

Instant wallClockNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace

SessionScan::SessionScan(AppModel& model) : model_(model) {}

SessionScan::~SessionScan() {
    // Estimate calls still in flight stop at once instead of running on.
    if (cancelled_) cancelled_->store(true);
}

void SessionScan::refresh() {
    ++generation_;
    if (cancelled_) cancelled_->store(true);
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    model_.setScanning(true);
    launch(scan(generation_, cancelled_, model_.discovery(), model_.enabledSources()));
}

QCoro::Task<> SessionScan::loadEstimates() {
    return estimates(generation_, cancelFlag());
}

const std::map<std::string, ValueEstimate>& SessionScan::estimateCache() const {
    return estimateCache_;
}

bool SessionScan::current(const QPointer<AppModel>& alive, uint64_t generation) const {
    return alive && generation == generation_;
}

SessionScan::CancelFlag SessionScan::cancelFlag() {
    if (!cancelled_) cancelled_ = std::make_shared<std::atomic<bool>>(false);
    return cancelled_;
}

QCoro::Task<> SessionScan::scan(uint64_t generation, CancelFlag cancelled, Discovery discovery,
                                std::set<SessionSource> sources) {
    QPointer<AppModel> alive(&model_);
    auto cached = std::make_shared<CachedFiles>();
    for (const auto& [file, entry] : cache_) {
        cached->emplace(file, CachedFile{entry.byteSize, entry.modified, entry.identity.byteSize,
                                         ScanRules::isSession(entry.identity)});
    }
    auto discover = [discovery = std::move(discovery), sources = std::move(sources), cached,
                     load = model_.ledgerLoad()] {
        Listing found;
        found.sessions = discovery.discover(sources);
        // Waits here, off the GUI thread, for a ledger still loading at start-up.
        const std::shared_ptr<Ledger> ledger = load.get();
        found.ledger.resize(found.sessions.size());
        for (size_t i = 0; i < found.sessions.size(); ++i) {
            const DiscoveredSession& session = found.sessions[i];
            const auto hit = cached->find(session.url);
            if (hit == cached->end() || !hit->second.isSession) continue;
            if (!unchanged(hit->second.byteSize, hit->second.modified, session)) continue;
            found.ledger[i] = lookUp(ledger.get(), session.url, hit->second.readByteSize);
        }
        return found;
    };
    Listing listing = co_await onWorker(discover);
    if (!current(alive, generation)) co_return;

    model_.setRows(buildRows(listing));
    // Results are matched to rows by location; remember where each went.
    positions_.clear();
    for (size_t i = 0; i < model_.rows().size(); ++i)
        positions_.try_emplace(model_.rows()[i].session.url.native(), static_cast<int>(i));
    QCoro::Task<bool> reading = readIdentities(generation, cancelled);
    const bool finished = co_await std::move(reading);
    if (!finished) co_return;
    // Only the current scan reports its end: a superseded one leaves
    // `scanning` set for the scan that replaced it.
    model_.setScanning(false);
    model_.setLastScan(wallClockNow());
    QCoro::Task<> asking = estimates(generation, cancelled);
    co_await std::move(asking);
}

std::vector<SessionRow> SessionScan::buildRows(const Listing& listing) const {
    using Kind = SessionRow::State::Kind;
    std::unordered_map<std::string, const SessionRow*> uploading;
    std::unordered_map<std::string, const SessionRow*> delivered;
    for (const SessionRow& row : model_.rows()) {
        if (row.state.kind == Kind::uploading) uploading.try_emplace(row.session.url.native(), &row);
        if (row.state.kind == Kind::sent || row.state.kind == Kind::duplicate)
            delivered.try_emplace(row.session.url.native(), &row);
    }
    std::vector<SessionRow> rows;
    rows.reserve(listing.sessions.size());
    for (size_t i = 0; i < listing.sessions.size(); ++i) {
        const DiscoveredSession& session = listing.sessions[i];
        const auto hit = cache_.find(session.url);
        if (hit != cache_.end() && unchanged(hit->second.byteSize, hit->second.modified, session)) {
            const SessionIdentity& identity = hit->second.identity;
            SessionRow::State state = ScanRules::stateFor(identity, listing.ledger[i]);
            // The worker may have asked the ledger before an upload recorded
            // this file; the row the batch marked since knows better.
            if (const auto sent = delivered.find(session.url.native()); sent != delivered.end()) {
                const SessionRow& earlier = *sent->second;
                if (earlier.identity && earlier.identity->contentSha256 == identity.contentSha256)
                    state = earlier.state;
            }
            rows.push_back({session, identity, std::move(state), ValueEstimate::pending()});
            continue;
        }
        // A file that changed while it is being sent keeps its upload row until the batch is done with it.
        if (const auto kept = uploading.find(session.url.native()); kept != uploading.end()) {
            rows.push_back(*kept->second);
            continue;
        }
        rows.push_back({session, std::nullopt, SessionRow::State::reading(), ValueEstimate::pending()});
    }
    return rows;
}

QCoro::Task<bool> SessionScan::readIdentities(uint64_t generation, CancelFlag cancelled) {
    QPointer<AppModel> alive(&model_);
    std::vector<DiscoveredSession> waiting;
    for (const SessionRow& row : model_.rows()) {
        if (!row.identity && row.state.kind == SessionRow::State::Kind::reading) waiting.push_back(row.session);
    }
    // A superseded scan takes no more results; its readers start no further file.
    SessionReadPool pool(std::move(waiting), model_.ledgerLoad(), std::move(cancelled), readsInFlight,
                         [this, alive, generation](const SessionReadPool::Result& result) {
                             if (current(alive, generation)) take(result);
                         });
    QCoro::Task<> reading = pool.finished();
    co_await std::move(reading);
    co_return current(alive, generation);
}

void SessionScan::take(const SessionReadPool::Result& result) {
    const DiscoveredSession& session = result.session;
    if (result.identity) cache_[session.url] = CacheEntry{session.byteSize, session.modified, *result.identity};
    const int index = rowOf(session.url);
    if (index < 0) return;
    SessionRow row = model_.rows()[static_cast<size_t>(index)];
    row.identity = result.identity;
    row.estimate = ValueEstimate::pending();
    if (result.identity) {
        row.state = ScanRules::stateFor(*result.identity, result.sendState);
    } else {
        row.state = result.tooLarge ? SessionRow::State::tooLarge() : SessionRow::State::unreadable();
    }
    model_.setRow(index, std::move(row));
}

int SessionScan::rowOf(const std::filesystem::path& file) const {
    // The rows of this scan keep their places unless something replaced them.
    const auto hint = positions_.find(file.native());
    if (hint != positions_.end() && static_cast<size_t>(hint->second) < model_.rows().size() &&
        model_.rows()[static_cast<size_t>(hint->second)].session.url.native() == file.native())
        return hint->second;
    return model_.rowIndex(file);
}

void SessionScan::apply() {
    const size_t count = model_.rows().size();
    // A screen reacting to a row may replace the rows: never step past their end.
    for (size_t i = 0; i < count && i < model_.rows().size(); ++i) {
        const SessionRow& row = model_.rows()[i];
        if (!row.identity) continue;
        const auto hit = estimateCache_.find(ScanRules::estimateKey(row));
        if (hit == estimateCache_.end()) continue;
        SessionRow updated = row;
        updated.estimate = hit->second;
        model_.setRow(static_cast<int>(i), std::move(updated));
    }
}

QCoro::Task<> SessionScan::estimates(uint64_t generation, CancelFlag cancelled) {
    QPointer<AppModel> alive(&model_);
    if (!model_.signedIn() || model_.demo()) co_return;
    apply();

    struct Request {
        std::string key;
        SessionIdentity identity;
        bool subagentByPath = false;
    };
    std::vector<Request> requests;
    std::set<std::string> asked;
    for (const SessionRow& row : model_.rows()) {
        if (row.estimate.known || !row.identity) continue;
        std::string key = ScanRules::estimateKey(row);
        if (!asked.insert(key).second) continue;  // the first row with a key speaks for all
        requests.push_back({std::move(key), *row.identity, row.session.isSubagentByPath});
    }
    if (requests.empty()) co_return;

    const auto client = std::make_shared<const APIClient>(model_.api()->cancellable(cancelled.get()));
    for (size_t start = 0; start < requests.size(); start += estimateSlice) {
        const size_t end = std::min(requests.size(), start + estimateSlice);
        std::vector<Request> slice(std::make_move_iterator(requests.begin() + static_cast<std::ptrdiff_t>(start)),
                                   std::make_move_iterator(requests.begin() + static_cast<std::ptrdiff_t>(end)));
        std::map<std::string, ValueEstimate> answers;
        std::exception_ptr failure;
        try {
            auto ask = [client, cancelled, slice = std::move(slice)] {
                std::vector<JsonValue> records;
                records.reserve(slice.size());
                for (const Request& request : slice)
                    records.push_back(request.identity.estimateRequest(request.key, request.subagentByPath));
                return client->estimates(records);
            };
            answers = co_await onWorker(ask);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return;
        // Answers are keyed by content, so they hold whichever scan asked.
        for (auto& [key, estimate] : answers) estimateCache_[key] = std::move(estimate);
        // A superseded scan's failure is its own cancellation: no error, and no
        // substitutes written into the newer scan's rows.
        if (!current(alive, generation)) co_return;
        if (failure) {
            fail(failure);
            co_return;
        }
        apply();
    }
    model_.setEstimateError(std::nullopt);
}

void SessionScan::fail(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const APIError& error) {
        if (error.kind() == APIError::Case::signedOut || error.kind() == APIError::Case::updateRequired) {
            model_.handle(failure, &AppModel::setEstimateError);
            return;
        }
    } catch (...) {
    }
    model_.setEstimateError(QString::fromUtf8(estimateFailedMessage));
    substituteUnknown();
}

void SessionScan::substituteUnknown() {
    const ValueEstimate substitute = ScanRules::substituteEstimate();
    const size_t count = model_.rows().size();
    for (size_t i = 0; i < count && i < model_.rows().size(); ++i) {
        if (model_.rows()[i].estimate.known) continue;
        SessionRow row = model_.rows()[i];
        row.estimate = substitute;
        model_.setRow(static_cast<int>(i), std::move(row));
    }
}

}  // namespace vt
