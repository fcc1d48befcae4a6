#pragma once

#include "service/HttpRequest.h"

#include <chrono>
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

    static FakeReply json(int status, std::string body) { return FakeReply{status, std::move(body)}; }
    static FakeReply ok(std::string body) { return json(200, std::move(body)); }
    static FakeReply delayed(std::chrono::milliseconds wait, std::string body = "{}") {
        FakeReply reply = ok(std::move(body));
        reply.delay = wait;
        return reply;
    }
    static FakeReply dropped(std::string body = R"({"partial": "reply that never finishes"})") {
        FakeReply reply = ok(std::move(body));
        reply.dropMidReply = true;
        return reply;
    }
};

}  // namespace vt::test
