#pragma once

#include "service/HttpRequest.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vt::test {

// What the fake service answers to one request.
struct FakeReply {
    int status = 200;
    std::string body;
    // Extra reply headers. "content-type" defaults to "application/json".
    HttpHeaders headers;
    // Waits this long before answering (use it past an injected time-out).
    std::chrono::milliseconds delay{0};
    // Sends the status line, the headers and half the body, then closes the
    // connection: a connection dropped mid-reply.
    bool dropMidReply = false;
    // Sends the body a few bytes at a time, this long apart (zero: at once).
    std::chrono::milliseconds trickleEvery{0};
    std::size_t trickleBytes = 1;
    // Streams `body` over and over without end (chunked, no length) until the
    // client goes away.
    bool endless = false;
    // Announces this Content-Length and streams `body` over and over; for
    // replies that claim more than a client accepts.
    std::optional<std::uint64_t> announcedLength;

    static FakeReply json(int status, std::string body) { return FakeReply{status, std::move(body)}; }
    static FakeReply ok(std::string body) { return json(200, std::move(body)); }
    static FakeReply delayed(std::chrono::milliseconds wait, std::string body = "{}") {
        FakeReply reply = ok(std::move(body));
        reply.delay = wait;
        return reply;
    }
    static FakeReply trickled(std::string body, std::chrono::milliseconds every, std::size_t bytes = 1) {
        FakeReply reply = ok(std::move(body));
        reply.trickleEvery = every;
        reply.trickleBytes = bytes;
        return reply;
    }
    static FakeReply dropped(std::string body = R"({"partial": "reply that never finishes"})") {
        FakeReply reply = ok(std::move(body));
        reply.dropMidReply = true;
        return reply;
    }
};

}  // namespace vt::test
