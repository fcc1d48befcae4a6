#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt {

// Header list in the order given. Names are sent exactly as written.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Byte counts of one transfer so far; a total is 0 while it is not known.
struct HttpProgress {
    uint64_t uploaded = 0;
    uint64_t uploadTotal = 0;
    uint64_t downloaded = 0;
    uint64_t downloadTotal = 0;
};

// One HTTPS exchange. Only the headers listed are sent (besides the Host,
// Content-Length and similar framing the protocol itself needs): libcurl's own
// "Accept", "Expect" and form "Content-Type" are suppressed.
struct HttpRequest {
    std::string method = "GET";
    std::string url;  // https only
    HttpHeaders headers;

    // Request body: in memory, or streamed from a file (its size is sent as
    // Content-Length). Setting bodyFile wins over body.
    std::string body;
    std::optional<std::filesystem::path> bodyFile;

    // Reply body: collected in HttpResponse::body, or streamed into this file
    // (created or truncated, mode 0600) when set. After a failure the file
    // holds whatever arrived; the caller removes it.
    std::optional<std::filesystem::path> responseFile;

    // The exchange fails once no byte has moved in either direction for this
    // long (connecting included); zero means no such limit. A slow but steady
    // transfer never trips it.
    std::chrono::milliseconds idleTimeout{30000};

    // Ceiling on the whole exchange, however steadily bytes arrive; zero means
    // no ceiling.
    std::chrono::milliseconds timeout{std::chrono::minutes(5)};

    // Largest reply body accepted; zero means no limit. A reply that announces
    // a larger Content-Length is refused before its body is read, and one that
    // sends more is cut off there (HttpError TooLarge).
    uint64_t maxBodyBytes = 0;

    // Service calls never follow redirects (a 3xx comes back as the reply);
    // downloads, the manifest and the rate follow up to maxRedirects, to https
    // addresses only. A custom "authorization" header is never sent to
    // another host. A followed redirect's own body is never kept and is held
    // to HttpClient::maxRedirectBodyBytes, whatever maxBodyBytes says.
    bool followRedirects = false;
    long maxRedirects = 5;

    // Called during the transfer; return false to cancel it. May be called
    // often and from the performing thread only.
    std::function<bool(const HttpProgress&)> onProgress;

    // Cancels the transfer once it reads true (checked at each progress tick,
    // at least about once a second).
    const std::atomic<bool>* cancelled = nullptr;
};

}  // namespace vt
