#pragma once

#include "service/HttpClient.h"
#include "support/FakeReply.h"
#include "support/RecordedRequest.h"
#include "support/TempDir.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
struct Request;
struct Response;
}  // namespace httplib

namespace vt::test {

class TestCertificates;

// Handler of one route; captures are the route pattern's groups (percent-decoded).
using FakeHandler = std::function<FakeReply(const RecordedRequest&, const std::vector<std::string>& captures)>;

// A fake of the Vellumtide service over HTTPS on 127.0.0.1 (ephemeral port),
// with a CA and server certificate made when it starts. Clients from client()
// or hooks() resolve the fake's host names (api.vellumtide.test and the others
// of hostNames()) to it, with or without the port in the address, and trust
// its CA; certificates are verified as in production.
//
// Every request is recorded. An answer is chosen in this order:
//   1. the oldest reply queued with queueReply() for that method and path;
//   2. the most recently added route() whose method, host and path match;
//   3. 404 {"error": "not found"}.
// GET routes also answer HEAD. The service's own endpoints are installed as
// routes at start (bearer token
// checked against accessToken()); tests add more routes for other hosts and
// paths, and later routes win over earlier ones.
class FakeService {
public:
    static constexpr const char* kApiHost = "api.vellumtide.test";
    static constexpr const char* kDefaultToken = "test-token";

    // extraHostNames: more names the certificate and the client hooks cover.
    explicit FakeService(std::vector<std::string> extraHostNames = {});
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    int port() const { return port_; }
    // "https://<host>" (default: the API host); reaches the fake through the hooks.
    std::string origin(const std::string& host = kApiHost) const;
    // "https://<host>:<port>", the same server with its real port in the address.
    std::string originWithPort(const std::string& host = kApiHost) const;
    const std::vector<std::string>& hostNames() const { return hosts_; }
    const std::filesystem::path& caFile() const { return caFile_; }

    // Client wiring for the fake; timeout replaces every call's idle limit
    // (set TestHooks::ceiling on the result to shorten the overall ceiling).
    HttpClient::TestHooks hooks(std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;
    std::shared_ptr<const HttpClient> client(std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

    // Routes. method "*" matches any method; pathPattern is an ECMAScript regex
    // matched against the whole percent-decoded path; host "" matches any host.
    void route(std::string method, std::string pathPattern, FakeHandler handler, std::string host = "");
    // A route that always gives the same reply.
    void replyAlways(std::string method, std::string pathPattern, FakeReply reply, std::string host = "");
    // The next request with this method and exact path gets this reply, once.
    void queueReply(std::string method, std::string path, FakeReply reply);

    // The bearer token the built-in endpoints accept.
    void setAccessToken(std::string token);
    std::string accessToken() const;
    // Whether the request carries "authorization: Bearer <accessToken()>".
    bool authorized(const RecordedRequest& request) const;

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // The last request received; throws when there was none.
    RecordedRequest lastRequest() const;
    void clearRequests();

private:
    struct Route {
        std::string method;
        std::regex pattern;
        std::string host;
        FakeHandler handler;
    };
    struct QueuedReply {
        std::string method;
        std::string path;
        FakeReply reply;
    };

    void handle(const httplib::Request& request, httplib::Response& response);
    FakeReply answer(const RecordedRequest& request);
    void send(const FakeReply& reply, httplib::Response& response);
    bool waitUnlessStopping(std::chrono::milliseconds delay);
    void sendTrickled(const FakeReply& reply, const std::string& contentType, httplib::Response& response);
    void sendEndless(const FakeReply& reply, const std::string& contentType, httplib::Response& response);

    TempDir dir_;
    std::vector<std::string> hosts_;
    std::filesystem::path caFile_;
    std::unique_ptr<TestCertificates> certificates_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    std::vector<Route> routes_;
    std::deque<QueuedReply> queued_;
    std::vector<RecordedRequest> requests_;
    std::string token_ = kDefaultToken;
};

}  // namespace vt::test
