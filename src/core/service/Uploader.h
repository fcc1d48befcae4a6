#pragma once

#include "service/APIClient.h"
#include "service/Clock.h"
#include "service/HttpClient.h"
#include "service/Ledger.h"
#include "service/UploadItem.h"
#include "service/UploadOutcome.h"
#include "text/JsonValue.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace vt {

struct ChatRow;
struct Prepared;

// Sends one session file or one chat conversation by the service's upload
// protocol: prepare, PUT of the bytes to the presigned address (retried), and
// complete; resolves the service's conflict answers, reports progress and, for
// session files, records the outcome in the ledger. Several uploads may run at
// once on one uploader.
//
// Failures are thrown: APIError for the service's and the transfer's answers,
// CancellationError when `stop` ends a wait between attempts, and the file
// system's error when the session file cannot be read.
class Uploader {
public:
    // A fraction from 0 to 1; called from the uploading thread.
    using ProgressCallback = std::function<void(double)>;

    static constexpr int maxAttempts = 3;
    static constexpr double transferShare = 0.95;

    static constexpr const char* changedMessage = "This session changed while it was being read. Try again.";
    static constexpr const char* insecureAddressMessage = "Vellumtide sent an upload address that isn't secure.";
    static constexpr const char* transferFailedMessage =
        "The upload didn't finish. Check your connection and try again.";
    static constexpr const char* earlierFailedMessage =
        "An earlier upload of this session failed and is waiting for Vellumtide to retry it.";

    // `transfer` performs the PUTs (a default client when null); `clock` times
    // the waits between attempts.
    Uploader(std::shared_ptr<const APIClient> api, std::shared_ptr<Ledger> ledger,
             std::shared_ptr<const HttpClient> transfer = nullptr, std::shared_ptr<Clock> clock = Clock::system());

    UploadOutcome upload(const UploadItem& item, const ProgressCallback& onProgress, std::stop_token stop = {}) const;
    UploadOutcome uploadChat(const ChatRow& row, const ProgressCallback& onProgress, std::stop_token stop = {}) const;

    static JsonValue prepareBody(const UploadItem& item);
    static JsonValue chatPrepareBody(const ChatRow& row);

    // The PUT's idle limit (no byte moved either way for that long): the
    // larger of 60 seconds and the time the bytes take at 50,000 bytes per
    // second.
    static std::chrono::milliseconds putTimeout(uint64_t byteCount);
    // The PUT's overall ceiling: the larger of an hour and the time the bytes
    // take at 5,000 bytes per second.
    static std::chrono::milliseconds putCeiling(uint64_t byteCount);
    // The PUT's reply is a short acknowledgement; more is refused.
    static constexpr uint64_t maxPutReplyBytes = 64u << 10;
    // Lines (split at LF) that hold something besides white space.
    static int64_t nonBlankLineCount(std::string_view text);
    // Checks a presigned address and its headers before anything is sent;
    // throws APIError invalid with the insecure-address message.
    static void checkPresigned(const Prepared& prepared);

private:
    class Progress;
    struct Body;
    struct Call;

    UploadOutcome sendSession(const UploadItem& item, const Body& body, Progress& progress, const Call& call) const;
    // What a conflict answer leaves to do, for sessions and chats alike: an
    // earlier upload of the same content left prepared (its PUT or complete
    // failed) is finished and counts as this one; one the service marked
    // failed fails; any other answer means the service has the content.
    UploadOutcome settleConflict(const APIError& conflict, const Body& body, Progress& progress,
                                 const Call& call) const;
    UploadOutcome resolveConflict(const APIError& conflict, const UploadItem& item, const Body& body,
                                  Progress& progress, const Call& call) const;
    void put(const Body& body, const Prepared& prepared, Progress& progress, const Call& call) const;
    UploadOutcome resume(const std::string& existingId, const Body& body, Progress& progress,
                         const Call& call) const;
    void record(const UploadItem& item, LedgerEntry::Status status, std::optional<std::string> uploadId) const;

    std::shared_ptr<const APIClient> api_;
    std::shared_ptr<Ledger> ledger_;
    std::shared_ptr<const HttpClient> transfer_;
    std::shared_ptr<Clock> clock_;
};

}  // namespace vt
