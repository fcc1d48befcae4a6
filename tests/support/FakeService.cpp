/*
 * Runs a local HTTPS server that plays the vendor's hosts for tests. Each request is turned into a
 * RecordedRequest, stored, and matched first against one-time queued replies and then against the
 * routes; the chosen FakeReply is sent plainly, slowly, cut short or without end. Clients reach it
 * through hooks(), which map the host names to the local port and add the test certificate
 * authority. Requests, routes, queue, token and the stop flag are shared between the test's thread
 * and the server's, so one mutex guards them.
 */
#include "support/FakeService.h"

#include "support/FakeEndpoints.h"
#include "support/TestCertificates.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace vt::test {

namespace {

const std::vector<std::string> kStandardHosts = {
    "api.vellumtide.test",     "vellumtide.test",         "www.vellumtide.test",
    "uploads.vellumtide.test", "updates.vellumtide.test", "downloads.vellumtide.test",
};

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

RecordedRequest record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.target = request.target;
    recorded.path = request.path;
    // The query is kept as it was sent, still encoded and without the question mark.
    if (const auto mark = request.target.find('?'); mark != std::string::npos)
        recorded.query = request.target.substr(mark + 1);
    for (const auto& [name, value] : request.headers) {
        const std::string lowered = lowerCased(name);
        // httplib files the peer's addresses among the headers; they were never sent.
        if (lowered == "remote_addr" || lowered == "remote_port" || lowered == "local_addr" || lowered == "local_port")
            continue;
        recorded.headers.emplace_back(lowered, value);
    }
    std::string host = request.get_header_value("Host");
    // Cuts the port off, so api.vellumtide.test:8443 becomes api.vellumtide.test. A bracketed IPv6
    // address is left whole, since its first colon belongs to the address.
    if (!host.empty() && host.front() != '[') host = host.substr(0, host.find(':'));
    recorded.host = lowerCased(host);
    recorded.body = request.body;
    return recorded;
}

// A GET route also serves HEAD, and "*" serves any method.
bool matchesMethod(const std::string& routeMethod, const std::string& method) {
    return routeMethod == "*" || routeMethod == method || (routeMethod == "GET" && method == "HEAD");
}

}  // namespace

// Everything a client needs is ready when the constructor returns: the certificate covers all host
// names, the port is bound, the server is listening and the default routes are in place.
FakeService::FakeService(std::vector<std::string> extraHostNames) : hosts_(kStandardHosts) {
    for (auto& name : extraHostNames)
        if (std::find(hosts_.begin(), hosts_.end(), name) == hosts_.end()) hosts_.push_back(std::move(name));

    std::vector<std::string> certificateNames = hosts_;
    // The wildcard covers one label below the domain but not the bare domain, so it adds to the
    // listed names and does not replace them.
    certificateNames.push_back("*.vellumtide.test");
    certificates_ = std::make_unique<TestCertificates>(certificateNames);
    caFile_ = dir_ / "test-ca.pem";
    certificates_->writeCaPem(caFile_);

    server_ = std::make_unique<httplib::SSLServer>(certificates_->serverCertificate(), certificates_->serverKey());
    if (!server_->is_valid()) throw std::runtime_error("fake service: TLS setup failed");
    // Closes an idle kept-alive connection after a second, so that it does not occupy a server
    // thread for long.
    server_->set_keep_alive_timeout(1);
    server_->set_tcp_nodelay(true);  // no Nagle wait between headers and body
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    // The server accepts any path and leaves the choice to answer(), so routes can be added while
    // it runs.
    const std::string any = ".*";
    server_->Get(any, handler);
    server_->Post(any, handler);
    server_->Put(any, handler);
    server_->Patch(any, handler);
    server_->Delete(any, handler);
    server_->Options(any, handler);

    // Binding happens before the thread starts, so the port is known and a failure can be thrown
    // to the caller.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake service: cannot bind to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    FakeEndpoints::install(*this);
}

FakeService::~FakeService() {
    {
        // The flag is set under the lock so that a handler about to wait cannot miss the
        // notification. Waiting handlers are woken before the join, which would otherwise last as
        // long as the longest delay.
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

// Has no port, so it works just for clients built with hooks(), which redirect port 443.
// originWithPort() names the real port.
std::string FakeService::origin(const std::string& host) const {
    return "https://" + host;
}

std::string FakeService::originWithPort(const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port_);
}

HttpClient::TestHooks FakeService::hooks(std::optional<std::chrono::milliseconds> timeout) const {
    HttpClient::TestHooks hooks;
    hooks.extraCaFile = caFile_;
    const std::string port = std::to_string(port_);
    for (const auto& host : hosts_) {
        // Two mappings per host: this one gives the name a local address for URLs that carry the
        // real port, and the next redirects connections for port 443, so that plain https
        // addresses work as well.
        hooks.resolve.push_back(host + ":" + port + ":127.0.0.1");
        hooks.connectTo.push_back(host + ":443:127.0.0.1:" + port);
    }
    hooks.timeout = timeout;
    return hooks;
}

std::shared_ptr<const HttpClient> FakeService::client(std::optional<std::chrono::milliseconds> timeout) const {
    return std::make_shared<const HttpClient>(hooks(timeout));
}

void FakeService::route(std::string method, std::string pathPattern, FakeHandler handler, std::string host) {
    std::lock_guard lock(mutex_);
    // The host is lowered to match the recorded one. An empty host means the route serves all of
    // them.
    routes_.push_back(Route{std::move(method), std::regex(pathPattern), lowerCased(std::move(host)),
                            std::move(handler)});
}

void FakeService::replyAlways(std::string method, std::string pathPattern, FakeReply reply, std::string host) {
    route(
        std::move(method), std::move(pathPattern),
        [reply = std::move(reply)](const RecordedRequest&, const std::vector<std::string>&) { return reply; },
        std::move(host));
}

// A queued reply is used once and goes before any route. Its path is compared literally, not as a
// pattern, and its host is not looked at.
void FakeService::queueReply(std::string method, std::string path, FakeReply reply) {
    std::lock_guard lock(mutex_);
    queued_.push_back(QueuedReply{std::move(method), std::move(path), std::move(reply)});
}

void FakeService::setAccessToken(std::string token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
}

std::string FakeService::accessToken() const {
    std::lock_guard lock(mutex_);
    return token_;
}

bool FakeService::authorized(const RecordedRequest& request) const {
    const auto header = request.header("authorization");
    // Compares the whole header value, so "Bearer" must be spelt exactly so, with a single space.
    return header && *header == "Bearer " + accessToken();
}

std::vector<RecordedRequest> FakeService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t FakeService::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

RecordedRequest FakeService::lastRequest() const {
    std::lock_guard lock(mutex_);
    if (requests_.empty()) throw std::logic_error("fake service: no request was received");
    return requests_.back();
}

void FakeService::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void FakeService::handle(const httplib::Request& request, httplib::Response& response) {
    const RecordedRequest recorded = record(request);
    {
        // Stored before the reply is worked out, so a test also sees requests whose handler throws
        // or whose reply is delayed or dropped.
        std::lock_guard lock(mutex_);
        requests_.push_back(recorded);
    }
    FakeReply reply;
    try {
        reply = answer(recorded);
    } catch (const std::exception&) {
        // An exception thrown by a test's handler becomes this unusual status, which sets it apart
        // from an ordinary canned error.
        reply = FakeReply::json(599, R"({"error": "fake service handler failed"})");
    }
    // A delay cut short by shutdown ends in a 503, so the server thread is free to finish.
    if (reply.delay.count() > 0 && !waitUnlessStopping(reply.delay)) {
        response.status = 503;
        return;
    }
    send(reply, response);
}

FakeReply FakeService::answer(const RecordedRequest& request) {
    FakeHandler handler;
    std::vector<std::string> captures;
    {
        std::lock_guard lock(mutex_);
        for (auto it = queued_.begin(); it != queued_.end(); ++it) {
            if (it->method == request.method && it->path == request.path) {
                // Moved out first, because erasing the entry destroys it.
                FakeReply reply = std::move(it->reply);
                queued_.erase(it);
                return reply;
            }
        }
        // Runs from the newest route to the oldest, so a test's own route wins over a default one
        // for the same path.
        for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
            std::smatch match;
            if (!matchesMethod(it->method, request.method)) continue;
            if (!it->host.empty() && it->host != request.host) continue;
            if (!std::regex_match(request.path, match, it->pattern)) continue;
            // Starts at 1 because group 0 is the whole path. This is reached only for the route
            // that is taken, so no captures are left over from rejected ones.
            for (std::size_t i = 1; i < match.size(); ++i) captures.push_back(match[i].str());
            handler = it->handler;
            break;
        }
    }
    if (!handler) return FakeReply::json(404, R"({"error": "not found"})");
    return handler(request, captures);  // outside the lock: handlers may use the service
}

void FakeService::send(const FakeReply& reply, httplib::Response& response) {
    response.status = reply.status;
    std::string contentType = "application/json";
    for (const auto& [name, value] : reply.headers) {
        if (lowerCased(name) == "content-type")
            contentType = value;
        else
            response.set_header(name, value);
    }
    // The order decides when several options are set: endless or over-announced replies come
    // first, then trickled ones, then dropped ones. A trickle interval on an endless reply still
    // paces its pieces.
    if (reply.endless || reply.announcedLength) {
        sendEndless(reply, contentType, response);
        return;
    }
    if (reply.trickleEvery.count() > 0) {
        sendTrickled(reply, contentType, response);
        return;
    }
    if (!reply.dropMidReply) {
        response.set_content(reply.body, contentType);
        return;
    }
    // Promise the whole body, send half of it, then give up: the client sees
    // the connection close mid-reply.
    const std::string body = reply.body.empty() ? std::string(64, 'x') : reply.body;
    response.set_content_provider(body.size(), contentType,
                                  [body](size_t offset, size_t, httplib::DataSink& sink) {
                                      // Returning false tells the server to give up on the reply,
                                      // although the announced length has not been reached.
                                      if (offset == 0) sink.write(body.data(), body.size() / 2);
                                      return false;
                                  });
}

void FakeService::sendTrickled(const FakeReply& reply, const std::string& contentType, httplib::Response& response) {
    // The body is copied because the server calls the provider after send() has returned, when the
    // reply no longer exists.
    const std::string body = reply.body;
    const auto every = reply.trickleEvery;
    // At least one byte per step, since a step of zero would never advance.
    const std::size_t step = std::max<std::size_t>(1, reply.trickleBytes);
    response.set_content_provider(body.size(), contentType,
                                  [this, body, every, step](size_t offset, size_t, httplib::DataSink& sink) {
                                      // The first piece goes out at once and the pauses fall
                                      // between pieces: five bytes in steps of two go out as 2, 2
                                      // and 1, with two pauses.
                                      if (offset > 0 && !waitUnlessStopping(every)) return false;
                                      const std::size_t count = std::min(step, body.size() - offset);
                                      return sink.write(body.data() + offset, count);
                                  });
}

void FakeService::sendEndless(const FakeReply& reply, const std::string& contentType, httplib::Response& response) {
    const std::string piece = reply.body.empty() ? std::string(64 * 1024, 'x') : reply.body;
    const auto every = reply.trickleEvery;
    const auto provider = [this, piece, every](size_t, httplib::DataSink& sink) {
        if (every.count() > 0 && !waitUnlessStopping(every)) return false;
        return sink.write(piece.data(), piece.size());
    };
    if (reply.announcedLength) {
        // The fixed-length form is what puts the claimed Content-Length in the headers. The
        // chunked form states no length, and as the provider never reports an end, it runs until a
        // write fails or the service stops.
        response.set_content_provider(static_cast<size_t>(*reply.announcedLength), contentType,
                                      [provider](size_t, size_t, httplib::DataSink& sink) { return provider(0, sink); });
    } else {
        response.set_chunked_content_provider(contentType, provider);
    }
}

bool FakeService::waitUnlessStopping(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    // wait_for gives true once the service is stopping, so the negation means the full delay has
    // passed. The mutex is released during the wait, so other requests go on meanwhile.
    return !stopping_.wait_for(lock, delay, [this] { return stopped_; });
}

}  // namespace vt::test
