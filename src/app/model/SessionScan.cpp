#include "model/SessionScan.h"

#include "model/Background.h"
#include "model/ScanRules.h"
#include "model/SessionReadPool.h"

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/Ledger.h"

#include <QFuture>
#include <QPromise>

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
    std::vector<SessionReadPool::File> waiting;  // the files of the rows to read, in row order
    std::vector<int> waitingAt;                  // and their rows
};

// A scan asks for estimates while it still reads, a slice at a time, from
// the rows whose files are read and whose earlier rows all are: the keys come
// in row order, the first row with a key speaks for it, and every slice but
// the last still holds 500 records. What is left is asked once reading is done.
struct SessionScan::EarlyAsking {
    size_t looked = 0;                     // the rows before this one are read and gathered
    std::vector<Request> ready;            // gathered, not yet asked
    std::unordered_set<std::string, SeededHash> keys;  // every key gathered, asked or not
    // The gathered rows still waiting for an estimate, by key: where a
    // slice's answers go (the rest are applied once reading is done).
    std::unordered_map<std::string, std::vector<int>, SeededHash> rowsOfKey;
    bool asking = false;                   // a slice is on its way
    bool answered = false;                 // a slice was answered
    std::exception_ptr failure;            // a slice failed: reported once reading is done
    std::shared_ptr<QPromise<void>> idle;  // finished when the slice on its way is done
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

const std::unordered_map<std::string, ValueEstimate, SeededHash>& SessionScan::estimateCache() const {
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
        for (DiscoveredSession& session : sessions) {
            // Unchanged since it was read: the cached identity, and the state the ledger gives it now.
            if (const std::shared_ptr<const SessionIdentity> identity = cache->find(session)) {
                const SendState sent = ScanRules::isSession(*identity)
                                           ? lookUp(ledger.get(), session.url, identity->byteSize)
                                           : SendState();
                SessionRow::State state = ScanRules::stateFor(*identity, sent);
                listing.rows.push_back({std::move(session), *identity, std::move(state), ValueEstimate::pending()});
            } else {
                listing.waiting.push_back(SessionReadPool::File::of(session));
                listing.waitingAt.push_back(static_cast<int>(listing.rows.size()));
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
    // Results are matched to rows by location; remember where each file's row went.
    readingAt_ = std::move(listing.waitingAt);
    const auto early = std::make_shared<EarlyAsking>();
    QCoro::Task<bool> reading = readIdentities(generation, cancelled, early, std::move(listing.waiting));
    const bool finished = co_await std::move(reading);
    if (!finished) co_return;
    // Only the current scan reports its end: a superseded one leaves
    // `scanning` set for the scan that replaced it.
    model_.setScanning(false);
    model_.setLastScan(wallClockNow());
    QCoro::Task<> asking = estimates(generation, cancelled, early);
    co_await std::move(asking);
}

void SessionScan::keepRowsMarkedMeanwhile(Listing& listing) const {
    using Kind = SessionRow::State::Kind;
    // The first row of a location in the current rows speaks for it.
    std::unordered_map<std::string, const SessionRow*, SeededHash> uploading;
    std::unordered_map<std::string, const SessionRow*, SeededHash> delivered;
    for (const SessionRow& earlier : model_.rows()) {
        const Kind kind = earlier.state.kind;
        if (kind == Kind::uploading) uploading.try_emplace(earlier.session.url.native(), &earlier);
        if (kind == Kind::sent || kind == Kind::duplicate) delivered.try_emplace(earlier.session.url.native(), &earlier);
    }
    if (uploading.empty() && delivered.empty()) return;
    std::unordered_set<int> kept;  // rows taken over from an upload
    for (size_t i = 0; i < listing.rows.size(); ++i) {
        SessionRow& row = listing.rows[i];
        const std::string& location = row.session.url.native();
        if (row.identity) {
            // Built from the cache. The worker may have asked the ledger before
            // an upload recorded this file; the row the batch marked since knows better.
            const auto sent = delivered.find(location);
            if (sent == delivered.end()) continue;
            const SessionRow& earlier = *sent->second;
            if (earlier.identity && earlier.identity->contentSha256 == row.identity->contentSha256)
                row.state = earlier.state;
        } else if (const auto sending = uploading.find(location); sending != uploading.end()) {
            // A file that changed while it is being sent keeps its upload row
            // until the batch is done with it, and is not read.
            row = *sending->second;
            kept.insert(static_cast<int>(i));
        }
    }
    if (kept.empty()) return;
    size_t to = 0;
    for (size_t from = 0; from < listing.waiting.size(); ++from) {
        if (kept.contains(listing.waitingAt[from])) continue;
        listing.waiting[to] = std::move(listing.waiting[from]);
        listing.waitingAt[to] = listing.waitingAt[from];
        ++to;
    }
    listing.waiting.resize(to);
    listing.waitingAt.resize(to);
}

QCoro::Task<bool> SessionScan::readIdentities(uint64_t generation, CancelFlag cancelled,
                                              std::shared_ptr<EarlyAsking> early,
                                              std::vector<SessionReadPool::File> waiting) {
    QPointer<AppModel> alive(&model_);
    {
        std::lock_guard lock(cache_->mutex);
        cache_->entries.reserve(cache_->entries.size() + waiting.size());
    }
    early->keys.reserve(model_.rows().size());
    // Rows from the cache before the first file to read are ready to be asked for.
    gather(*early);
    askEarly(generation, cancelled, early);
    // A superseded scan takes no more results; its readers start no further file.
    SessionReadPool pool(std::move(waiting), model_.ledgerLoad(), cancelled, readsInFlight,
                         [this, alive, generation, cancelled, early](std::span<SessionReadPool::Result> results) {
                             if (!current(alive, generation)) return;
                             model_.batchRowUpdates([&] {
                                 for (SessionReadPool::Result& result : results) {
                                     if (!current(alive, generation)) return;
                                     take(result);
                                 }
                             });
                             if (!current(alive, generation)) return;
                             gather(*early);
                             askEarly(generation, cancelled, early);
                         });
    QCoro::Task<> reading = pool.finished();
    co_await std::move(reading);
    co_return current(alive, generation);
}

void SessionScan::take(SessionReadPool::Result& result) {
    const SessionReadPool::File& file = *result.file;
    if (result.kept) {
        std::lock_guard lock(cache_->mutex);
        cache_->entries.insert_or_assign(std::move(result.location),
                                         CacheEntry{file.byteSize, file.modified, std::move(result.kept)});
    }
    const int index = rowOf(result);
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

int SessionScan::rowOf(const SessionReadPool::Result& result) const {
    const std::string& location = result.file->location;
    const std::vector<SessionRow>& rows = model_.rows();
    // The rows of this scan keep their places unless something replaced them.
    if (result.index < readingAt_.size()) {
        const auto at = static_cast<size_t>(readingAt_[result.index]);
        if (at < rows.size() && rows[at].session.url.native() == location) return static_cast<int>(at);
    }
    return model_.rowIndex(location);
}

void SessionScan::apply() {
    model_.batchRowUpdates([&] {
        std::string key;
        // A screen reacting to a row may replace the rows: never step past their end.
        for (size_t i = 0; i < model_.rows().size(); ++i) {
            const SessionRow& row = model_.rows()[i];
            if (!row.identity) continue;
            ScanRules::writeEstimateKey(row, key);
            const auto hit = estimateCache_.find(key);
            if (hit == estimateCache_.end() || row.estimate == hit->second) continue;
            model_.updateRow(static_cast<int>(i), [&](SessionRow& shown) { shown.estimate = hit->second; });
        }
    });
}

SessionScan::Request SessionScan::requestFor(const SessionRow& row, std::string key) const {
    // The cache shares the identity the row was made from; a row kept from
    // an upload may hold another one.
    // An identity is what the file's bytes give, so the same content hash and
    // size mean the same identity.
    std::shared_ptr<const SessionIdentity> identity = cache_->find(row.session.url);
    if (!identity || identity->contentSha256 != row.identity->contentSha256 ||
        identity->byteSize != row.identity->byteSize)
        identity = std::make_shared<const SessionIdentity>(*row.identity);
    return {std::move(key), std::move(identity), row.session.isSubagentByPath};
}

QCoro::Task<std::pair<SessionScan::Answers, std::exception_ptr>> SessionScan::ask(
    std::shared_ptr<const APIClient> client, CancelFlag cancelled, std::vector<Request> slice) {
    std::pair<Answers, std::exception_ptr> outcome;
    try {
        // The flag stays alive with the call: the client only points at it.
        auto call = [client = std::move(client), cancelled = std::move(cancelled), slice = std::move(slice)] {
            std::vector<JsonValue> records;
            records.reserve(slice.size());
            for (const Request& request : slice)
                records.push_back(request.identity->estimateRequest(request.key, request.subagentByPath));
            return client->estimates(records);
        };
        outcome.first = co_await onWorker(call);
    } catch (...) {
        outcome.second = std::current_exception();
    }
    co_return outcome;
}

void SessionScan::merge(Answers& answers) {
    // Answers are keyed by content, so they hold whichever scan asked.
    for (auto& [key, estimate] : answers) estimateCache_.insert_or_assign(key, std::move(estimate));
}

void SessionScan::gather(EarlyAsking& early) {
    const std::vector<SessionRow>& rows = model_.rows();
    std::string key;
    for (; early.looked < rows.size(); ++early.looked) {
        const SessionRow& row = rows[early.looked];
        // Not read yet: the rows after it wait, so that the first row with a key speaks for it.
        if (!row.identity && row.state.kind == SessionRow::State::Kind::reading) break;
        if (row.estimate.known || !row.identity) continue;
        ScanRules::writeEstimateKey(row, key);
        // A cached answer is applied once reading is done.
        if (estimateCache_.contains(key)) continue;
        early.rowsOfKey[key].push_back(static_cast<int>(early.looked));
        if (!early.keys.insert(key).second) continue;
        early.ready.push_back(requestFor(row, key));
    }
}

void SessionScan::askEarly(uint64_t generation, const CancelFlag& cancelled,
                           const std::shared_ptr<EarlyAsking>& early) {
    if (early->asking || early->failure || early->ready.size() < estimateSlice) return;
    if (!model_.signedIn() || model_.demo()) return;
    early->asking = true;
    early->idle = std::make_shared<QPromise<void>>();
    early->idle->start();
    launch(askWhileReading(generation, cancelled, early));
}

QCoro::Task<> SessionScan::askWhileReading(uint64_t generation, CancelFlag cancelled,
                                           std::shared_ptr<EarlyAsking> early) {
    QPointer<AppModel> alive(&model_);
    const std::shared_ptr<QPromise<void>> idle = early->idle;
    const auto client = std::make_shared<const APIClient>(model_.api()->cancellable(cancelled.get()));
    while (early->ready.size() >= estimateSlice && model_.signedIn() && !model_.demo()) {
        const auto cut = early->ready.begin() + static_cast<std::ptrdiff_t>(estimateSlice);
        std::vector<Request> slice(std::make_move_iterator(early->ready.begin()), std::make_move_iterator(cut));
        early->ready.erase(early->ready.begin(), cut);
        QCoro::Task<std::pair<Answers, std::exception_ptr>> asking = ask(client, cancelled, std::move(slice));
        auto [answers, failure] = co_await std::move(asking);
        if (!alive) break;
        merge(answers);
        if (!current(alive, generation)) break;
        if (failure) {
            early->failure = failure;
            break;
        }
        early->answered = true;
        applyAnswers(*early, answers);
    }
    early->asking = false;
    idle->finish();
}

void SessionScan::applyAnswers(EarlyAsking& early, const Answers& answers) {
    model_.batchRowUpdates([&] {
        std::string key;
        for (const auto& answer : answers) {
            const auto waiting = early.rowsOfKey.find(answer.first);
            const auto cached = estimateCache_.find(answer.first);
            if (waiting == early.rowsOfKey.end() || cached == estimateCache_.end()) continue;
            for (const int index : waiting->second) {
                // A screen reacting to a row may change the rows: check the row is still this key's.
                if (static_cast<size_t>(index) >= model_.rows().size()) continue;
                const SessionRow& row = model_.rows()[static_cast<size_t>(index)];
                if (!row.identity || row.estimate == cached->second) continue;
                ScanRules::writeEstimateKey(row, key);
                if (key != answer.first) continue;
                model_.updateRow(index, [&](SessionRow& shown) { shown.estimate = cached->second; });
            }
            early.rowsOfKey.erase(waiting);
        }
    });
}

QCoro::Task<> SessionScan::estimates(uint64_t generation, CancelFlag cancelled, std::shared_ptr<EarlyAsking> early) {
    QPointer<AppModel> alive(&model_);
    if (!model_.signedIn() || model_.demo()) co_return;
    if (early && early->asking) {
        QFuture<void> done = early->idle->future();
        co_await done;
        if (!current(alive, generation)) co_return;
    }
    // A slice asked while reading failed: the slices before it stay applied, as when asked after.
    if (early && early->failure) {
        fail(early->failure);
        co_return;
    }
    apply();

    std::vector<Request> requests;
    std::unordered_set<std::string, SeededHash> asked;
    size_t from = 0;
    if (early) {
        // Gathered in row order while reading and not asked yet; the rows after them follow.
        asked = std::move(early->keys);
        for (Request& request : early->ready)
            if (!estimateCache_.contains(request.key)) requests.push_back(std::move(request));
        early->ready.clear();
        from = early->looked;
    }
    std::string key;
    for (size_t i = from; i < model_.rows().size(); ++i) {
        const SessionRow& row = model_.rows()[i];
        if (row.estimate.known || !row.identity) continue;
        ScanRules::writeEstimateKey(row, key);
        if (!asked.insert(key).second) continue;  // the first row with a key speaks for all
        requests.push_back(requestFor(row, key));
    }
    if (requests.empty()) {
        // Every slice was asked while reading, and answered.
        if (early && early->answered) model_.setEstimateError(std::nullopt);
        co_return;
    }

    const auto client = std::make_shared<const APIClient>(model_.api()->cancellable(cancelled.get()));
    for (size_t start = 0; start < requests.size(); start += estimateSlice) {
        const size_t end = std::min(requests.size(), start + estimateSlice);
        std::vector<Request> slice(std::make_move_iterator(requests.begin() + static_cast<std::ptrdiff_t>(start)),
                                   std::make_move_iterator(requests.begin() + static_cast<std::ptrdiff_t>(end)));
        QCoro::Task<std::pair<Answers, std::exception_ptr>> asking = ask(client, cancelled, std::move(slice));
        auto [answers, failure] = co_await std::move(asking);
        if (!alive) co_return;
        merge(answers);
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
