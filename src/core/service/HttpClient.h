#pragma once

#include "service/HttpError.h"
#include "service/HttpRequest.h"
#include "service/HttpResponse.h"
#include "service/TrustStore.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// The one HTTPS layer of the application (libcurl on OpenSSL): service calls,
// the upload PUT, the exchange rate, the update check and download. Every call
// gets an easy handle of its own (idle handles are kept for reuse, with their
// connections and loaded CA store), so one client is safe to share between
// threads. Certificates are always verified against the system's CA store,
// wherever this distribution keeps it (TrustStore::system()).
class HttpClient {
public:
    // Largest body of a redirect that is followed. Such a body is read only
    // to keep the connection usable and never kept; a redirect whose body is
    // (or is announced) larger ends the exchange (HttpError Other).
    static constexpr uint64_t maxRedirectBodyBytes = 64 * 1024;

    // Test-only wiring so tests reach the fake service on loopback under real
    // looking host names. Production code builds HttpClient with no hooks.
    struct TestHooks {
        // A PEM file of one more trusted CA, added to the system store.
        std::optional<std::filesystem::path> extraCaFile;
        // Replaces the system's store.
        std::optional<TrustStore> trustStore;
        // curl resolve entries, "host:port:127.0.0.1".
        std::vector<std::string> resolve;
        // curl connect-to entries, "host:port:127.0.0.1:realport", for
        // addresses whose port is fixed (for example the build's update feed).
        std::vector<std::string> connectTo;
        // Replaces every call's idle limit, so time-out tests take moments.
        std::optional<std::chrono::milliseconds> timeout;
        // Replaces every call's overall ceiling.
        std::optional<std::chrono::milliseconds> ceiling;
        // Sees each request as it is performed, with the limits it asks for.
        std::function<void(const HttpRequest&)> observe;
    };

    HttpClient();
    explicit HttpClient(TestHooks hooks);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Performs one exchange. Any HTTP status, 1xx-5xx, is a reply; an
    // exchange without a complete reply throws HttpError.
    HttpResponse perform(const HttpRequest& request) const;

private:
    class HandlePool;

    TestHooks hooks_;
    std::unique_ptr<HandlePool> pool_;
};

}  // namespace vt
