/*
 * Carries out one HTTPS exchange per call on a libcurl easy handle borrowed from a small pool.
 * perform checks the trust store, builds the header lists, opens any files and sets the options;
 * libcurl then drives the callbacks, which share one Transfer. They store the reply, enforce the
 * size caps and the idle limit, and when they stop a transfer they set a flag that kindOf turns
 * into an error kind. A completed exchange returns its handle to the pool whatever the HTTP
 * status, while a failed one throws and destroys it. A mutex guards the pool, so calls may run
 * concurrently.
 */
#include "service/HttpClient.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>
#include <unistd.h>

namespace vt {

namespace {

void initCurlOnce() {
    // A function-local static is initialised once even when several threads arrive together, so
    // the global set-up is finished before any of them creates a handle.
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)code;
}

std::string lowerCased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Only the stored key is lower-cased, so `name` must already be in lower case to match.
bool hasHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (lowerCased(key) == name) return true;
    return false;
}

bool safeHeaderText(std::string_view text) {
    // The explicit length 3 keeps the NUL in the search set. A line break would let a value start
    // a header line of its own, and a NUL would cut the text short at c_str().
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

struct FileCloser {
    void operator()(FILE* file) const {
        if (file) std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using SteadyClock = std::chrono::steady_clock;

// State shared with libcurl's callbacks during one perform.
struct Transfer {
    // Both are references into the running perform call, so a Transfer must not outlive it.
    const HttpRequest& request;
    HttpResponse& response;
    std::chrono::milliseconds idleLimit{0};
    FILE* input = nullptr;
    FILE* output = nullptr;
    bool localFileFailed = false;
    bool cancelled = false;
    bool idleExpired = false;
    bool tooLarge = false;
    bool redirectTooLarge = false;
    // Of the reply whose headers are arriving (or whose body is).
    long replyStatus = 0;
    bool replyHasLocation = false;
    SteadyClock::time_point lastActivity = SteadyClock::now();
    uint64_t lastUploaded = 0;
    uint64_t lastDownloaded = 0;

    void moved() { lastActivity = SteadyClock::now(); }
    // A cap of 0 means no limit, and a body of exactly the cap still fits.
    bool overCap(uint64_t bytes) const { return request.maxBodyBytes != 0 && bytes > request.maxBodyBytes; }
};

// The status of an "HTTP/x yyy" line, 0 when it holds none.
long statusOf(std::string_view line) {
    // In "HTTP/1.1 404 Not Found" the blank is at index 8, so the three characters after it give
    // 404. Text that is not a number leaves the status 0.
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) return 0;
    const std::string_view digits = line.substr(blank + 1, 3);
    long status = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), status);
    return status;
}

// A reply that libcurl follows elsewhere: any 3xx naming a Location. Its body
// never reaches onBody; libcurl reads it only to keep the connection usable.
bool isFollowedRedirect(const Transfer& transfer) {
    return transfer.request.followRedirects && transfer.replyStatus >= 300 && transfer.replyStatus <= 399 &&
           transfer.replyHasLocation;
}

// The announced length of the reply whose headers are complete; nullopt when
// it announces none (or none that reads), UINT64_MAX past the range.
std::optional<uint64_t> announcedLength(const HttpResponse& response) {
    for (const auto& [name, value] : response.headers) {
        if (name != "content-length") continue;
        uint64_t announced = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), announced);
        if (error == std::errc::result_out_of_range) return UINT64_MAX;
        // The whole value must be digits: "120" gives 120, while "120x" is passed over and the
        // search goes on.
        if (error == std::errc() && end == value.data() + value.size()) return announced;
    }
    return std::nullopt;
}

// Refuses a reply whose announced length exceeds its cap before any of its
// body is read: the request's own cap, or the small one of a redirect.
bool announcedLengthFits(Transfer& transfer) {
    const std::optional<uint64_t> announced = announcedLength(transfer.response);
    if (!announced) return true;
    if (isFollowedRedirect(transfer)) {
        // A separate flag from tooLarge, so that kindOf can report an oversized redirect as Other
        // instead of TooLarge.
        transfer.redirectTooLarge = *announced > HttpClient::maxRedirectBodyBytes;
        return !transfer.redirectTooLarge;
    }
    transfer.tooLarge = transfer.request.maxBodyBytes != 0 && transfer.overCap(*announced);
    return !transfer.tooLarge;
}

// Returning a count other than the one received makes libcurl abort the transfer. The flag set
// beforehand records the reason, which libcurl's own code would not tell.
size_t onBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const size_t length = size * count;
    transfer->moved();
    // Checked before storing, so the excess never reaches memory or the file: with a cap of 10 and
    // 8 bytes held, a chunk of 3 makes 11 and is refused whole.
    if (transfer->overCap(transfer->response.bodyBytes + length)) {
        transfer->tooLarge = true;
        return 0;
    }
    if (transfer->output) {
        if (std::fwrite(data, 1, length, transfer->output) != length) {
            transfer->localFileFailed = true;
            return 0;
        }
    } else {
        transfer->response.body.append(data, length);
    }
    transfer->response.bodyBytes += length;
    return length;
}

size_t onHeader(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const size_t length = size * count;
    transfer->moved();
    // Trimming removes the CRLF, so the blank line that ends the headers arrives below as an empty
    // string.
    const std::string_view line = trimmed(std::string_view(data, length));
    if (line.starts_with("HTTP/")) {
        transfer->response.headers.clear();  // a new reply (interim or after a redirect)
        transfer->replyStatus = statusOf(line);
        transfer->replyHasLocation = false;
    } else if (line.empty()) {
        // The headers are complete: whether the reply is followed is known
        // only now, since Location may come after Content-Length.
        if (!announcedLengthFits(*transfer)) return 0;
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // Names are stored in lower case, which announcedLength relies on when it looks for
        // "content-length".
        std::string name = lowerCased(trimmed(line.substr(0, colon)));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (name == "location" && !value.empty()) transfer->replyHasLocation = true;
        transfer->response.headers.emplace_back(std::move(name), std::string(value));
    }
    return length;
}

size_t onRead(char* buffer, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const size_t got = std::fread(buffer, 1, size * count, transfer->input);
    if (got > 0) transfer->moved();
    // Zero bytes without a stream error is the normal end of the file, and returning 0 tells
    // libcurl so.
    if (got == 0 && std::ferror(transfer->input)) {
        transfer->localFileFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return got;
}

// libcurl also calls this while no data moves, about once a second, which is how a cancellation or
// a silent connection gets noticed. A non-zero return aborts the transfer.
int onProgress(void* context, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
               curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(context);
    const HttpRequest& request = transfer->request;
    if (request.cancelled && request.cancelled->load()) {
        transfer->cancelled = true;
        return 1;
    }
    // Idle limit: restarts whenever a byte moves either way, so a slow but
    // steady transfer goes on while a silent one ends.
    const auto up = static_cast<uint64_t>(uploaded);
    const auto down = static_cast<uint64_t>(downloaded);
    // The body of a followed redirect never reaches onBody, so its only
    // measure is libcurl's count of the reply's bytes.
    if (isFollowedRedirect(*transfer) && down > HttpClient::maxRedirectBodyBytes) {
        transfer->redirectTooLarge = true;
        return 1;
    }
    // Any difference counts as movement, including a counter that starts again from a lower value.
    // With a 30-second limit and the last byte at second 10, the first call from second 40 on ends
    // the transfer; a limit of 0 turns the check off.
    if (up != transfer->lastUploaded || down != transfer->lastDownloaded) {
        transfer->lastUploaded = up;
        transfer->lastDownloaded = down;
        transfer->moved();
    } else if (transfer->idleLimit.count() > 0 && SteadyClock::now() - transfer->lastActivity >= transfer->idleLimit) {
        transfer->idleExpired = true;
        return 1;
    }
    if (request.onProgress) {
        const HttpProgress progress{static_cast<uint64_t>(uploaded), static_cast<uint64_t>(uploadTotal),
                                    static_cast<uint64_t>(downloaded), static_cast<uint64_t>(downloadTotal)};
        if (!request.onProgress(progress)) {
            transfer->cancelled = true;
            return 1;
        }
    }
    return 0;
}

// Runs while libcurl sets up TLS and adds the file's certificates to the connection's store, so
// they extend the normal roots instead of replacing them. An error code here fails the connection
// and reaches the caller as a Tls error.
CURLcode addExtraCa(CURL*, void* sslContext, void* context) {
    const auto* caFile = static_cast<const std::filesystem::path*>(context);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || X509_STORE_load_file(store, caFile->c_str()) != 1) return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}

// Said once per run: without a store every HTTPS exchange fails, and the
// reason is nowhere else to be seen.
void reportNoTrustStore() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::fprintf(stderr, "https: no certificate store found (looked at %s); secure connections cannot be made\n",
                     TrustStore::searched().c_str());
    });
}

// The flags are tested before the code because a callback's abort yields only a general code. An
// idle timeout, for instance, ends as CURLE_ABORTED_BY_CALLBACK, which the switch alone would
// report as Cancelled.
HttpError::Kind kindOf(CURLcode code, const Transfer& transfer) {
    if (transfer.cancelled) return HttpError::Kind::Cancelled;
    if (transfer.idleExpired) return HttpError::Kind::TimedOut;
    if (transfer.tooLarge) return HttpError::Kind::TooLarge;
    if (transfer.redirectTooLarge) return HttpError::Kind::Other;  // a broken redirect, not a long reply
    if (transfer.localFileFailed) return HttpError::Kind::LocalFile;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Kind::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return HttpError::Kind::ConnectFailed;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return HttpError::Kind::ConnectionDropped;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
        return HttpError::Kind::Tls;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpError::Kind::Cancelled;
    default:
        return HttpError::Kind::Other;
    }
}

[[noreturn]] void fail(HttpError::Kind kind, CURLcode code) {
    throw HttpError(kind, static_cast<int>(code));
}

// Takes ownership of `list`: on failure it frees the list before throwing, and on success the
// caller must go on with the returned pointer, since appending to a null list creates a new one.
curl_slist* appendOrFail(curl_slist* list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) {
        curl_slist_free_all(list);
        fail(HttpError::Kind::Other, CURLE_OUT_OF_MEMORY);
    }
    return grown;
}

// The header lines to send: the caller's, plus empty overrides that keep
// libcurl from adding its own defaults.
curl_slist* headerList(const HttpHeaders& headers) {
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) {
        // A colon inside a name would move the split between name and value. The list is still a
        // raw pointer here, so it has to be freed before the throw.
        if (name.empty() || !safeHeaderText(name) || !safeHeaderText(value) ||
            name.find(':') != std::string::npos) {
            curl_slist_free_all(list);
            fail(HttpError::Kind::Other, CURLE_BAD_FUNCTION_ARGUMENT);
        }
        // "Name;" is libcurl's way of sending a header with an empty value.
        list = appendOrFail(list, value.empty() ? name + ";" : name + ": " + value);
    }
    // A bare "accept:" makes libcurl leave the header out, whereas "accept;" would send it with an
    // empty value.
    for (const char* name : {"accept", "expect", "content-type"})
        if (!hasHeader(headers, name)) list = appendOrFail(list, std::string(name) + ":");
    return list;
}

// `size` is set only on success; if the size cannot be read, the FilePtr closes the file as the
// error is thrown.
FilePtr openBodyFile(const std::filesystem::path& path, curl_off_t& size) {
    FilePtr file(std::fopen(path.c_str(), "rbe"));
    if (!file) fail(HttpError::Kind::LocalFile, CURLE_READ_ERROR);
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    if (error) fail(HttpError::Kind::LocalFile, CURLE_READ_ERROR);
    size = static_cast<curl_off_t>(bytes);
    return file;
}

// An existing file is emptied as soon as it is opened, so a later failure does not bring its
// content back. The 0600 mode applies only when the file is created.
FilePtr openResponseFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail(HttpError::Kind::LocalFile, CURLE_WRITE_ERROR);
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        fail(HttpError::Kind::LocalFile, CURLE_WRITE_ERROR);
    }
    // From fdopen on, the stream owns the descriptor, and closing the stream closes both.
    return FilePtr(file);
}

}  // namespace

// Idle easy handles. Reusing one keeps its open connections and the CA store
// it loaded, which spares a bundle parse and a handshake on most calls.
class HttpClient::HandlePool {
public:
    static constexpr std::size_t kMaxIdle = 4;

    ~HandlePool() {
        // The vector holds raw pointers that the pool owns, so they are cleaned up by hand.
        for (CURL* handle : idle_) curl_easy_cleanup(handle);
    }

    std::unique_ptr<CURL, EasyCleanup> take() {
        {
            // The lock covers only the idle list; a new handle is created after it is released, so
            // other callers do not wait for that.
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                CURL* handle = idle_.back();
                idle_.pop_back();
                return std::unique_ptr<CURL, EasyCleanup>(handle);
            }
        }
        initCurlOnce();
        std::unique_ptr<CURL, EasyCleanup> handle(curl_easy_init());
        if (!handle) fail(HttpError::Kind::Other, CURLE_FAILED_INIT);
        return handle;
    }

    // Only handles whose exchange completed come back; a failed one may hold
    // a broken connection and is dropped.
    void giveBack(std::unique_ptr<CURL, EasyCleanup> handle) {
        // The reset drops options that point at the finished call's locals, such as its Transfer
        // and header list, but keeps live connections and caches.
        curl_easy_reset(handle.get());
        std::lock_guard lock(mutex_);
        // With four handles already idle, a fifth is not released from its unique_ptr and is
        // cleaned up instead.
        if (idle_.size() < kMaxIdle) idle_.push_back(handle.release());
    }

private:
    std::mutex mutex_;
    std::vector<CURL*> idle_;
};

HttpClient::HttpClient() : pool_(std::make_unique<HandlePool>()) {}

HttpClient::HttpClient(TestHooks hooks) : hooks_(std::move(hooks)), pool_(std::make_unique<HandlePool>()) {}

// Defined here because HandlePool is a complete type only in this file, and destroying the pool
// needs that.
HttpClient::~HttpClient() = default;

// Throws HttpError when the exchange itself fails; a reply such as 404 or 500 is returned normally
// for the caller to judge. Any throw before giveBack destroys the handle through its unique_ptr.
HttpResponse HttpClient::perform(const HttpRequest& request) const {
    if (hooks_.observe) hooks_.observe(request);
    const TrustStore& trust = hooks_.trustStore ? *hooks_.trustStore : TrustStore::system();
    // An extra CA file is enough to go on without a system store, since addExtraCa supplies roots
    // during the TLS set-up.
    if (!trust.found() && !hooks_.extraCaFile) {
        reportNoTrustStore();
        fail(HttpError::Kind::Tls, CURLE_SSL_CACERT_BADFILE);
    }
    std::unique_ptr<CURL, EasyCleanup> easy = pool_->take();
    CURL* handle = easy.get();

    HttpResponse response;
    Transfer transfer{request, response};
    std::unique_ptr<curl_slist, ListCleanup> headers(headerList(request.headers));
    std::unique_ptr<curl_slist, ListCleanup> resolve;
    // release() hands the list over before appendOrFail can free it, so a failure does not free it
    // twice.
    for (const auto& entry : hooks_.resolve) resolve.reset(appendOrFail(resolve.release(), entry));
    std::unique_ptr<curl_slist, ListCleanup> connectTo;
    for (const auto& entry : hooks_.connectTo) connectTo.reset(appendOrFail(connectTo.release(), entry));

    FilePtr input;
    FilePtr output;
    curl_off_t inputSize = 0;
    if (request.bodyFile) input = openBodyFile(*request.bodyFile, inputSize);
    if (request.responseFile) output = openResponseFile(*request.responseFile);
    transfer.input = input.get();
    transfer.output = output.get();

    // The ceiling bounds the whole exchange however steadily it moves, while the idle limit bounds
    // only the silence between bytes.
    const auto ceiling = hooks_.ceiling.value_or(request.timeout);
    transfer.idleLimit = hooks_.timeout.value_or(request.idleTimeout);

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    // Without this, libcurl may use signals for its timeouts, which does not suit a process with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name, in addition to the chain check
    // above.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Both set, so libcurl's own built-in place (where the build machine
    // keeps its store) never stands in for the one found here.
    curl_easy_setopt(handle, CURLOPT_CAINFO, trust.file.empty() ? nullptr : trust.file.c_str());
    curl_easy_setopt(handle, CURLOPT_CAPATH, trust.folder.empty() ? nullptr : trust.folder.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(ceiling.count()));
    // Connecting moves no body bytes, so this phase gets the idle limit as its own bound; libcurl
    // reads 0 as its default, not as unlimited.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(transfer.idleLimit.count()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    if (request.followRedirects) {
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, request.maxRedirects);
        // Redirects are held to HTTPS as well, so a Location with plain "http" ends the exchange
        // with an error.
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        // Keeps credentials, including an Authorization header, from going along when a redirect
        // leads to another host.
        curl_easy_setopt(handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
    } else {
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    }

    if (input) {
        // An upload is sent as PUT by default, so any other method only has its verb replaced
        // below.
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(handle, CURLOPT_READDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, inputSize);
        if (request.method != "PUT") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "GET" && request.body.empty()) {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD" && request.body.empty()) {
        // Tells libcurl not to wait for a body, since a reply to HEAD has none even if it
        // announces a length.
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else {
        // The explicit size lets a body contain NUL bytes. POSTFIELDS does not copy, so
        // request.body must stay unchanged until the transfer ends.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        if (request.method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    if (resolve) curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve.get());
    if (connectTo) curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo.get());
    if (hooks_.extraCaFile) {
        // Fails when libcurl's TLS backend offers no access to its context; stopping here avoids
        // going on without the extra CA.
        if (curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, addExtraCa) != CURLE_OK)
            fail(HttpError::Kind::Tls, CURLE_NOT_BUILT_IN);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &*hooks_.extraCaFile);
    }

    // Restarts the idle clock, so time spent opening files and setting options does not count as
    // silence.
    transfer.moved();
    const CURLcode code = curl_easy_perform(handle);
    // fwrite may only have filled the stream's buffer, so a full disk can first show up here, even
    // after libcurl reported success.
    if (output && std::fflush(output.get()) != 0) transfer.localFileFailed = true;
    if (code != CURLE_OK || transfer.localFileFailed) fail(kindOf(code, transfer), code);

    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    char* effective = nullptr;
    // The string belongs to the handle, so it is read before the handle goes back to the pool.
    if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.effectiveUrl = effective;
    // Comes last because another thread may take the handle at once; `easy` must not be used
    // afterwards.
    pool_->giveBack(std::move(easy));
    return response;
}

}  // namespace vt
