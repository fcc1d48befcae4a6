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
#include <unordered_set>

namespace vt {

// The rows in discovery order as the worker built them: from the cache with
// the ledger's state (asked on the worker: the ledger's lock is shared with
// uploads, and the GUI thread never waits on it), or waiting to be read.
struct SessionScan::Listing {
    std::vector<SessionRow> rows;
    std::unordered_map<std::string, int> positions;  // the first row of each location
};

namespace {

SendState lookUp(const Ledger* ledger, const std::filesystem::path& file, int64_t byteSize) {
    return ledger ? ledger->sendState(file, byteSize) : SendState();
}

Instant wallClockNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace

std::shared_ptr<const SessionIdentity> SessionScan::Cache::find(const DiscoveredSession& session) {
    std::lock_guard lock(mutex);
    const auto hit = entries.find(session.url.native());
    if (hit == entries.end()) return nullptr;
    const CacheEntry& entry = hit->second;
    return entry.byteSize == session.byteSize && entry.modified == session.modified ? entry.identity : nullptr;
}

std::shared_ptr<const SessionIdentity> SessionScan::Cache::find(const std::filesystem::path& file) {
    std::lock_guard lock(mutex);
    const auto hit = entries.find(file.native());
    return hit == entries.end() ? nullptr : hit->second.identity;
}

SessionScan::SessionScan(AppModel& model) : model_(model), cache_(std::make_shared<Cache>()) {}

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
    auto list = [discovery = std::move(discovery), sources = std::move(sources), cache = cache_,
                 load = model_.ledgerLoad()] {
        std::vector<DiscoveredSession> sessions = discovery.discover(sources);
        // Waits here, off the GUI thread, for a ledger still loading at start-up.
        const std::shared_ptr<Ledger> ledger = load.get();
        Listing listing;
        listing.rows.reserve(sessions.size());
        listing.positions.reserve(sessions.size());
        for (DiscoveredSession& session : sessions) {
            listing.positions.try_emplace(session.url.native(), static_cast<int>(listing.rows.size()));
            // Unchanged since it was read: the cached identity, and the state the ledger gives it now.
            if (const std::shared_ptr<const SessionIdentity> identity = cache->find(session)) {
                const SendState sent = ScanRules::isSession(*identity)
                                           ? lookUp(ledger.get(), session.url, identity->byteSize)
                                           : SendState();
                SessionRow::State state = ScanRules::stateFor(*identity, sent);
                listing.rows.push_back({std::move(session), *identity, std::move(state), ValueEstimate::pending()});
            } else {
                listing.rows.push_back(
                    {std::move(session), std::nullopt, SessionRow::State::reading(), ValueEstimate::pending()});
            }
        }
        return listing;
    };
    Listing listing = co_await onWorker(list);
    if (!current(alive, generation)) co_return;

    keepRowsMarkedMeanwhile(listing);
    model_.setRows(std::move(listing.rows));
    // Results are matched to rows by location; remember where each went.
    positions_ = std::move(listing.positions);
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

void SessionScan::keepRowsMarkedMeanwhile(Listing& listing) const {
    using Kind = SessionRow::State::Kind;
    std::unordered_set<std::string> uploading;
    std::unordered_set<std::string> delivered;
    for (const SessionRow& earlier : model_.rows()) {
        const Kind kind = earlier.state.kind;
        const bool isUploading = kind == Kind::uploading;
        if (!isUploading && kind != Kind::sent && kind != Kind::duplicate) continue;
        // The first row of a location speaks for it.
        if (!(isUploading ? uploading : delivered).insert(earlier.session.url.native()).second) continue;
        const auto at = listing.positions.find(earlier.session.url.native());
        if (at == listing.positions.end()) continue;
        SessionRow& row = listing.rows[static_cast<size_t>(at->second)];
        if (row.identity) {
            // Built from the cache. The worker may have asked the ledger before
            // an upload recorded this file; the row the batch marked since knows better.
            if (!isUploading && earlier.identity && earlier.identity->contentSha256 == row.identity->contentSha256)
                row.state = earlier.state;
        } else if (isUploading) {
            // A file that changed while it is being sent keeps its upload row until the batch is done with it.
            row = earlier;
        }
    }
}

QCoro::Task<bool> SessionScan::readIdentities(uint64_t generation, CancelFlag cancelled) {
    QPointer<AppModel> alive(&model_);
    std::vector<DiscoveredSession> waiting;
    for (const SessionRow& row : model_.rows()) {
        if (!row.identity && row.state.kind == SessionRow::State::Kind::reading) waiting.push_back(row.session);
    }
    // A superseded scan takes no more results; its readers start no further file.
    SessionReadPool pool(std::move(waiting), model_.ledgerLoad(), std::move(cancelled), readsInFlight,
                         [this, alive, generation](std::span<SessionReadPool::Result> results) {
                             if (!current(alive, generation)) return;
                             model_.batchRowUpdates([&] {
                                 for (SessionReadPool::Result& result : results) {
                                     if (!current(alive, generation)) return;
                                     take(result);
                                 }
                             });
                         });
    QCoro::Task<> reading = pool.finished();
    co_await std::move(reading);
    co_return current(alive, generation);
}

void SessionScan::take(SessionReadPool::Result& result) {
    const DiscoveredSession& session = result.session;
    if (result.kept) {
        std::lock_guard lock(cache_->mutex);
        cache_->entries.insert_or_assign(session.url.native(),
                                         CacheEntry{session.byteSize, session.modified, std::move(result.kept)});
    }
    const int index = rowOf(session.url);
    if (index < 0) return;
    SessionRow::State state = result.identity ? ScanRules::stateFor(*result.identity, result.sendState)
                              : result.tooLarge ? SessionRow::State::tooLarge()
                                                : SessionRow::State::unreadable();
    model_.updateRow(index, [&](SessionRow& row) {
        row.identity = std::move(result.identity);
        row.estimate = ValueEstimate::pending();
        row.state = std::move(state);
    });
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
    model_.batchRowUpdates([&] {
        // A screen reacting to a row may replace the rows: never step past their end.
        for (size_t i = 0; i < model_.rows().size(); ++i) {
            const SessionRow& row = model_.rows()[i];
            if (!row.identity) continue;
            const auto hit = estimateCache_.find(ScanRules::estimateKey(row));
            if (hit == estimateCache_.end() || row.estimate == hit->second) continue;
            model_.updateRow(static_cast<int>(i), [&](SessionRow& shown) { shown.estimate = hit->second; });
        }
    });
}

QCoro::Task<> SessionScan::estimates(uint64_t generation, CancelFlag cancelled) {
    QPointer<AppModel> alive(&model_);
    if (!model_.signedIn() || model_.demo()) co_return;
    apply();

    struct Request {
        std::string key;
        std::shared_ptr<const SessionIdentity> identity;
        bool subagentByPath = false;
    };
    std::vector<Request> requests;
    std::unordered_set<std::string> asked;
    for (const SessionRow& row : model_.rows()) {
        if (row.estimate.known || !row.identity) continue;
        std::string key = ScanRules::estimateKey(row);
        if (!asked.insert(key).second) continue;  // the first row with a key speaks for all
        // The cache shares the identity the row was made from; a row kept from
        // an upload may hold another one.
        std::shared_ptr<const SessionIdentity> identity = cache_->find(row.session.url);
        if (!identity || !(*identity == *row.identity)) identity = std::make_shared<const SessionIdentity>(*row.identity);
        requests.push_back({std::move(key), std::move(identity), row.session.isSubagentByPath});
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
                    records.push_back(request.identity->estimateRequest(request.key, request.subagentByPath));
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
    model_.batchRowUpdates([&] {
        for (size_t i = 0; i < model_.rows().size(); ++i) {
            if (model_.rows()[i].estimate.known) continue;
            model_.updateRow(static_cast<int>(i), [&](SessionRow& row) { row.estimate = substitute; });
        }
    });
}

}  // namespace vt
