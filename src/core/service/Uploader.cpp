/*
 * Takes a session file or a chat through the service's steps: prepare describes the content and
 * yields an address, put sends the bytes there, and complete closes the upload. Both entry points,
 * upload and uploadChat, create one Progress and one Call and hand them down, so the reported
 * value and the stop request span retries and conflict handling. A conflict answer leads to
 * settleConflict, which may finish an earlier upload through resume. For session files the ledger
 * is written last, once the outcome is settled; chats leave it untouched.
 */
#include "service/Uploader.h"

#include "chats/ChatRow.h"
#include "service/CancellationError.h"
#include "service/Prepared.h"
#include "text/PlatformText.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vt {

namespace {

// The floor decides up to 3,000,000 bytes (60 seconds at 50,000 bytes per second); beyond that the
// assumed rate does.
constexpr auto kMinimumPutTimeout = std::chrono::seconds(60);
constexpr double kAssumedBytesPerSecond = 50000.0;
// At 5,000 bytes per second an hour covers 18,000,000 bytes, so larger bodies get a longer
// ceiling.
constexpr auto kMinimumPutCeiling = std::chrono::hours(1);
constexpr double kSlowestBytesPerSecond = 5000.0;

// Computes in fractional seconds and rounds up to a whole millisecond, so the limit doesn't fall
// below the computed time. For 10,000,000 bytes at 50,000 per second, 200 seconds beat a floor of
// 60 and give 200,000 ms.
std::chrono::milliseconds atLeast(std::chrono::seconds floor, uint64_t byteCount, double bytesPerSecond) {
    const double seconds = std::max(static_cast<double>(floor.count()), static_cast<double>(byteCount) / bytesPerSecond);
    return std::chrono::milliseconds(static_cast<int64_t>(std::ceil(seconds * 1000.0)));
}

// Writes each digest byte as two lowercase digits, high half first: 0xaf becomes "af", and the 32
// bytes of SHA-256 give 64 characters.
std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

JsonValue clientMetrics() {
    return JsonValue::object({{"schema_version", JsonValue::integer(1)}, {"rights_reaffirmed", JsonValue::boolean(true)}});
}

// An absent value becomes an explicit null, so its key still appears in the request.
JsonValue optionalText(const std::optional<std::string>& text) {
    return text ? JsonValue::string(*text) : JsonValue::null();
}

// RFC 9110 token characters.
bool isTokenChar(unsigned char c) {
    if (std::isalnum(c)) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view name) {
    // The empty name needs its own test because all_of is true for an empty range. The cast keeps
    // bytes above 127 from reaching isalnum as negative values, for which its behaviour is
    // undefined.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); });
}

bool holdsLineBreakOrNul(std::string_view text) {
    // The length is given because a view built from the bare literal would end at the NUL and
    // leave it out of the search.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool parsesAsUrl(const std::string& text) {
    CURLU* url = curl_url();
    // curl_url returns null when it can't allocate the handle; the address then counts as
    // unparsable and is refused.
    if (!url) return false;
    const bool parsed = curl_url_set(url, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
    curl_url_cleanup(url);
    return parsed;
}

// The size of the session file as it is now; a file that cannot be opened or
// examined fails with the file system's error, and anything but a regular file
// (a FIFO would block the open and then the upload for ever) fails too.
int64_t readableFileSize(const std::filesystem::path& file) {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so the type check below
    // gets its turn. O_NOCTTY keeps a terminal device from becoming the process's controlling
    // terminal.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        throw std::filesystem::filesystem_error("Can't read the session file", file,
                                                std::error_code(errno, std::generic_category()));
    }
    struct stat info {};
    const int result = ::fstat(fd, &info);
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (result != 0) {
        throw std::filesystem::filesystem_error("Can't read the session file", file,
                                                std::error_code(error, std::generic_category()));
    }
    // A directory also opens read-only without an error, so it is turned away here.
    if (!S_ISREG(info.st_mode)) {
        throw std::filesystem::filesystem_error("Can't read the session file", file,
                                                std::make_error_code(std::errc::invalid_argument));
    }
    return static_cast<int64_t>(info.st_size);
}

std::optional<int64_t> currentFileSize(const std::filesystem::path& file) {
    struct stat info {};
    // Returns nullopt when the file can't be examined. That compares unequal to every size, so put
    // treats a vanished file as a changed one.
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return static_cast<int64_t>(info.st_size);
}

APIError refused(long status) {
    return APIError::server(static_cast<int>(status),
                            "The upload was refused (" + std::to_string(status) + "). Try again.");
}

}  // namespace

// Progress of one upload, as the caller sees it: transfer progress scaled into
// 0..0.95 and 1.0 at the end. A retried or resumed transfer starts counting
// again from zero; the caller never sees the value go back, only stay until
// the new transfer passes it.
class Uploader::Progress {
public:
    // Holds the callback by reference, so the caller's function must outlive this object.
    explicit Progress(const ProgressCallback& report) : report_(report) {}

    void transferred(uint64_t sent, uint64_t expected) {
        // Without a total there is no share to compute, and the division below needs a nonzero
        // divisor.
        if (expected == 0) return;
        // Half the bytes sent gives 0.5 * 0.95 = 0.475; the last 0.05 is left for finished, after
        // the service has confirmed the upload.
        const double share = static_cast<double>(sent) / static_cast<double>(expected) * transferShare;
        forward(std::min(transferShare, share));
    }
    void finished() { forward(1.0); }

private:
    void forward(double value) {
        // The lock is held through the callback as well, so reports arrive one at a time and in
        // rising order.
        std::lock_guard lock(mutex_);
        if (value <= last_) return;
        last_ = value;
        if (report_) report_(value);
    }

    const ProgressCallback& report_;
    std::mutex mutex_;
    // Starts below zero so that a first report of 0.0 still passes the comparison in forward.
    double last_ = -1.0;
};

// The bytes to PUT: a session file streamed from disk, or text in memory.
struct Uploader::Body {
    // Chooses the source: when null, put sends `bytes` instead. Both refer to data owned by the
    // caller, which must stay alive until the upload returns.
    const std::filesystem::path* file = nullptr;
    std::string_view bytes;
    // The length described to the service; put derives its time limits from it and compares the
    // streamed length with it.
    int64_t size = 0;
};

// One upload's service client and stop request. The client stops its calls
// once the flag is set; the flag follows `stop`.
struct Uploader::Call {
    // If the token is already stopped, the callback runs inside this constructor, so `cancelled`
    // must exist by then. Members are initialised in declaration order, which therefore must keep
    // `cancelled` ahead of `onStop` and `api`.
    Call(const APIClient& client, std::stop_token token)
        : stop(std::move(token)), onStop(stop, [this] { cancelled.store(true); }), api(client.cancellable(&cancelled)) {}

    std::stop_token stop;
    std::atomic<bool> cancelled{false};
    // Destroyed before `cancelled`, and its destructor waits for a callback running on another
    // thread, so the flag isn't written after its lifetime ends.
    std::stop_callback<std::function<void()>> onStop;
    APIClient api;
};

// A null `transfer` or `clock` is replaced by a default. `api` has no such fallback and is
// dereferenced by every upload.
Uploader::Uploader(std::shared_ptr<const APIClient> api, std::shared_ptr<Ledger> ledger,
                   std::shared_ptr<const HttpClient> transfer, std::shared_ptr<Clock> clock)
    : api_(std::move(api)),
      ledger_(std::move(ledger)),
      transfer_(transfer ? std::move(transfer) : std::make_shared<const HttpClient>()),
      clock_(clock ? std::move(clock) : Clock::system()) {}

UploadOutcome Uploader::upload(const UploadItem& item, const ProgressCallback& onProgress, std::stop_token stop) const {
    const std::filesystem::path& file = item.session.url;
    const int64_t size = readableFileSize(file);
    // Compared before the service is called, so a file that has grown or shrunk since it was
    // hashed doesn't leave a prepared upload behind.
    if (size != item.identity.byteSize) throw APIError::invalid(changedMessage);

    Progress progress(onProgress);
    const Call call(*api_, std::move(stop));
    const Body body{&file, {}, size};
    try {
        return sendSession(item, body, progress, call);
    } catch (const APIError& error) {
        // Only a conflict can still end well; other errors reach the caller unchanged, with
        // nothing recorded.
        if (error.kind() != APIError::Case::conflict) throw;
        return resolveConflict(error, item, body, progress, call);
    }
}

UploadOutcome Uploader::sendSession(const UploadItem& item, const Body& body, Progress& progress,
                                    const Call& call) const {
    const Prepared prepared = call.api.prepare(prepareBody(item));
    // Returns only after a 2xx answer, so complete isn't called for bytes that didn't arrive. A
    // throw from any of these steps skips the ledger entry.
    put(body, prepared, progress, call);
    call.api.complete(prepared.id);
    progress.finished();
    record(item, LedgerEntry::Status::submitted, prepared.id);
    return UploadOutcome::uploaded(prepared.id);
}

UploadOutcome Uploader::resolveConflict(const APIError& conflict, const UploadItem& item, const Body& body,
                                        Progress& progress, const Call& call) const {
    // A session needs some word of the earlier upload before it is recorded as a duplicate.
    // Without an id or a status, the service's own message is passed on as a failure; uploadChat
    // is more lenient here.
    if (!conflict.existingId() && !conflict.existingStatus()) throw APIError::invalid(conflict.message());
    const UploadOutcome outcome = settleConflict(conflict, body, progress, call);
    if (outcome.isDuplicate())
        record(item, LedgerEntry::Status::duplicate, std::nullopt);
    else
        record(item, LedgerEntry::Status::submitted, outcome.uploadedId());
    return outcome;
}

UploadOutcome Uploader::settleConflict(const APIError& conflict, const Body& body, Progress& progress,
                                       const Call& call) const {
    const auto& id = conflict.existingId();
    const auto& status = conflict.existingStatus();
    // An absent status compares unequal to both texts, so an answer with an id alone falls through
    // to duplicate.
    if (id && status == "prepared") {
        UploadOutcome outcome = resume(*id, body, progress, call);
        progress.finished();
        return outcome;
    }
    if (status == "upload_failed") throw APIError::server(409, earlierFailedMessage);
    progress.finished();
    return UploadOutcome::duplicate();
}

UploadOutcome Uploader::resume(const std::string& existingId, const Body& body, Progress& progress,
                               const Call& call) const {
    try {
        // Tries complete first, since the earlier attempt may have stopped after its bytes
        // arrived; then no second transfer is needed.
        call.api.complete(existingId);
        return UploadOutcome::uploaded(existingId);
    } catch (const APIError& error) {
        // A failed verification means the bytes must be sent again; any other error ends the
        // attempt.
        if (error.kind() != APIError::Case::verificationFailed) throw;
    }
    // The old address isn't at hand, so the service is asked for a new one. The upload keeps its
    // id, which is why existingId is completed below.
    const Prepared again = call.api.resume(existingId);
    put(body, again, progress, call);
    call.api.complete(existingId);
    return UploadOutcome::uploaded(existingId);
}

UploadOutcome Uploader::uploadChat(const ChatRow& row, const ProgressCallback& onProgress, std::stop_token stop) const {
    Progress progress(onProgress);
    const Call call(*api_, std::move(stop));
    // The body is a view into row.jsonl, so the row must stay unchanged until this call returns.
    const Body body{nullptr, row.jsonl, static_cast<int64_t>(row.jsonl.size())};
    try {
        const Prepared prepared = call.api.prepare(chatPrepareBody(row));
        put(body, prepared, progress, call);
        call.api.complete(prepared.id);
        progress.finished();
        return UploadOutcome::uploaded(prepared.id);
    } catch (const APIError& error) {
        if (error.kind() != APIError::Case::conflict) throw;
        // A conflict that says nothing of the earlier upload still means the
        // service has this content.
        return settleConflict(error, body, progress, call);
    }
}

void Uploader::checkPresigned(const Prepared& prepared) {
    // The prefix test is case-sensitive: "http:" is refused, and so is "HTTPS:".
    const bool secure = prepared.upload_url.starts_with("https:") && parsesAsUrl(prepared.upload_url);
    // Header text goes onto the wire as it stands: a line break would let the
    // answer add headers or requests of its own.
    const bool headersSafe = std::all_of(prepared.upload_headers.begin(), prepared.upload_headers.end(),
                                         [](const auto& header) {
                                             return isToken(header.first) && !holdsLineBreakOrNul(header.second);
                                         });
    if (!secure || !headersSafe) throw APIError::invalid(insecureAddressMessage);
}

void Uploader::put(const Body& body, const Prepared& prepared, Progress& progress, const Call& call) const {
    // Done on every call, so the address that resume obtains is checked as well.
    checkPresigned(prepared);

    HttpRequest request;
    request.method = "PUT";
    request.url = prepared.upload_url;
    for (const auto& [name, value] : prepared.upload_headers) request.headers.emplace_back(name, value);
    if (body.file)
        request.bodyFile = *body.file;
    else
        request.body = std::string(body.bytes);
    request.idleTimeout = putTimeout(static_cast<uint64_t>(body.size));
    request.timeout = putCeiling(static_cast<uint64_t>(body.size));
    request.maxBodyBytes = maxPutReplyBytes;
    // Lives outside the callback so that the catch branch can tell this abort from a broken
    // connection.
    bool sizeChanged = false;
    request.onProgress = [&](const HttpProgress& sent) {
        // The file is streamed as it is now: a different length means it
        // changed since it was described to the service.
        if (sent.uploadTotal != 0 && sent.uploadTotal != static_cast<uint64_t>(body.size)) {
            sizeChanged = true;
            return false;
        }
        progress.transferred(sent.uploaded, sent.uploadTotal);
        // Returning false gives up the transfer, so a stop request takes effect in the middle of a
        // PUT too.
        return !call.stop.stop_requested();
    };

    // Up to three attempts reuse the same request. A 4xx answer ends the loop at once; other
    // statuses outside 2xx and connection failures are tried again.
    for (int attempt = 1;; ++attempt) {
        std::optional<APIError> failure;
        try {
            const HttpResponse response = transfer_->perform(request);
            if (response.status >= 200 && response.status <= 299) return;
            failure = refused(response.status);
            if (response.status >= 400 && response.status <= 499) throw *failure;
        } catch (const HttpError& error) {
            // Tested first, because a transfer aborted by the stop request also arrives here as an
            // HttpError and would otherwise be reported as a lost connection.
            if (call.stop.stop_requested()) throw CancellationError();
            // A changed file isn't retried: its bytes would no longer match the hash and size
            // given to prepare.
            if (body.file && (sizeChanged || error.kind() == HttpError::Kind::LocalFile ||
                              currentFileSize(*body.file) != body.size)) {
                throw APIError::invalid(changedMessage);
            }
            failure = APIError::offline(transferFailedMessage);
        }
        // Each path to this point has set `failure`, so the last attempt's error is the one
        // thrown.
        if (attempt == maxAttempts) throw *failure;
        // Waits 2 seconds after the first attempt and 4 after the second. A false result means the
        // stop request cut the wait short.
        if (!clock_->sleep(std::chrono::seconds(2 * attempt), call.stop)) throw CancellationError();
    }
}

void Uploader::record(const UploadItem& item, LedgerEntry::Status status, std::optional<std::string> uploadId) const {
    LedgerEntry entry;
    entry.status = status;
    entry.contentSha256 = item.identity.contentSha256;
    entry.byteSize = item.identity.byteSize;
    entry.uploadId = std::move(uploadId);
    // The time is cut to whole seconds before it is stored.
    entry.at = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    ledger_->record(item.session.url, entry);
}

JsonValue Uploader::prepareBody(const UploadItem& item) {
    const SessionIdentity& identity = item.identity;
    // The source found in the content wins over the one the session was discovered under.
    JsonMembers members{
        {"source", JsonValue::string(identity.source.value_or(std::string(rawValue(item.session.source))))},
        {"client_session_id", optionalText(identity.sessionId)},
        {"is_subagent", JsonValue::boolean(item.session.isSubagentByPath || identity.isSubagentByContent)},
        {"agent_id", optionalText(identity.agentId)},
        {"original_filename", JsonValue::string(item.session.url.filename().string())},
        {"content_sha256", JsonValue::string(identity.contentSha256)},
        {"byte_size", JsonValue::integer(identity.byteSize)},
        {"line_count", JsonValue::integer(identity.lineCount)},
        {"pii_redacted", JsonValue::boolean(false)},
        {"client_metrics", clientMetrics()},
    };
    // The superseded hash and size are added as a pair, and just for a session that has grown
    // since an earlier send.
    if (const auto* grown = item.sendState.asGrown()) {
        members.emplace_back("supersedes_content_sha256", JsonValue::string(grown->supersedesSha256));
        members.emplace_back("superseded_byte_size", JsonValue::integer(grown->supersededByteSize));
    }
    return JsonValue::object(std::move(members));
}

// Hashes and counts the text itself, whereas a session brings these values in its identity. The
// session and agent keys are left out rather than sent as null.
JsonValue Uploader::chatPrepareBody(const ChatRow& row) {
    return JsonValue::object({
        {"source", JsonValue::string(row.platform)},
        {"original_filename", JsonValue::string(row.filename)},
        {"content_sha256", JsonValue::string(sha256Hex(row.jsonl))},
        {"byte_size", JsonValue::integer(static_cast<int64_t>(row.jsonl.size()))},
        {"line_count", JsonValue::integer(nonBlankLineCount(row.jsonl))},
        {"pii_redacted", JsonValue::boolean(false)},
        {"client_metrics", clientMetrics()},
    });
}

std::chrono::milliseconds Uploader::putTimeout(uint64_t byteCount) {
    return atLeast(kMinimumPutTimeout, byteCount, kAssumedBytesPerSecond);
}

std::chrono::milliseconds Uploader::putCeiling(uint64_t byteCount) {
    return atLeast(kMinimumPutCeiling, byteCount, kSlowestBytesPerSecond);
}

int64_t Uploader::nonBlankLineCount(std::string_view text) {
    int64_t count = 0;
    size_t start = 0;
    // `<=` admits a last piece starting at the end of the text, where substr is still valid.
    // "a\n\nb\n" splits into "a", "", "b" and "", which counts 2; with no further LF, end becomes
    // the text size and the next start ends the loop.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (!PlatformText::isBlank(text.substr(start, end - start))) ++count;
        start = end + 1;
    }
    return count;
}

}  // namespace vt
