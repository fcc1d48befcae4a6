#pragma once

#include "service/HttpError.h"
#include "support/FakeService.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt::testing {

// The kind of HttpError that `call` ends with; nullopt when it ends otherwise.
// A refusal by a cap is told from an end by a time limit by its kind, not by
// the time it took.
template <class Call>
std::optional<HttpError::Kind> httpFailureOf(Call&& call) {
    try {
        call();
    } catch (const HttpError& error) {
        return error.kind();
    } catch (...) {
    }
    return std::nullopt;
}

// Replies that check a bounded download: a chain of redirects served at
// /hop/N on one host of the fake (N more hops, then `body`), and the replies
// such a download must refuse.
class RedirectChain {
public:
    struct Refused {
        const char* what;
        test::FakeReply reply;
    };

    // Installs the chain; its own hops answer with `chainStatus`.
    RedirectChain(test::FakeService& fake, std::string host, std::string body, int chainStatus)
        : fake_(fake), host_(std::move(host)), body_(std::move(body)) {
        // The route keeps its own copies: it stays installed after this object is gone.
        fake_.route(
            "GET", "/hop/([0-9]+)",
            [&fake, chainHost = host_, chainBody = body_, chainStatus](const test::RecordedRequest&,
                                                                       const std::vector<std::string>& captures) {
                const int left = std::stoi(captures.at(0));
                return left == 0 ? test::FakeReply::ok(chainBody)
                                 : redirect(fake, chainHost, chainStatus, "https", left - 1);
            },
            host_);
    }

    // A redirect into the chain that takes `count` redirects in all to reach the body.
    test::FakeReply hops(int count) const { return redirect(fake_, host_, 302, "https", count - 1); }

    // Six redirects, a redirect to plain http, an endless body, a length
    // announced past `limit`, and a redirect whose own body is endless or
    // announced past `limit`.
    std::vector<Refused> refused(uint64_t limit) const {
        test::FakeReply endless = test::FakeReply::ok(std::string(64 * 1024, ' '));
        endless.endless = true;
        test::FakeReply announced = test::FakeReply::ok(body_);
        announced.announcedLength = limit + 1;
        test::FakeReply endlessRedirect = hops(1);
        endlessRedirect.body = std::string(64 * 1024, ' ');
        endlessRedirect.endless = true;
        test::FakeReply announcedRedirect = hops(1);
        announcedRedirect.body = std::string(64 * 1024, ' ');
        announcedRedirect.announcedLength = limit + 1;
        return {{"six redirects", hops(6)},
                {"to http", redirect(fake_, host_, 302, "http", 0)},
                {"endless", endless},
                {"announced too long", announced},
                {"redirect with an endless body", endlessRedirect},
                {"redirect announced too long", announcedRedirect}};
    }

private:
    static test::FakeReply redirect(const test::FakeService& fake, const std::string& host, int status,
                                    const std::string& scheme, int left) {
        test::FakeReply moved = test::FakeReply::json(status, "");
        // Plain http names the port: nothing else listens there.
        const std::string origin =
            scheme == "https" ? fake.origin(host) : "http://" + host + ":" + std::to_string(fake.port());
        moved.headers = {{"Location", origin + "/hop/" + std::to_string(left)}};
        return moved;
    }

    test::FakeService& fake_;
    std::string host_;
    std::string body_;
};

}  // namespace vt::testing
