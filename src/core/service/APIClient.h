#pragma once

#include "service/APIError.h"
#include "service/AnyDecodable.h"
#include "service/HttpClient.h"
#include "service/PayoutOverview.h"
#include "service/Prepared.h"
#include "service/Redemption.h"
#include "service/SubmissionsPage.h"
#include "service/Summary.h"
#include "sessions/ValueEstimate.h"
#include "text/JsonValue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The client of the service's HTTPS JSON API. Immutable and stateless: any
// number of calls may run at once from any thread. Every call is one attempt
// (30 seconds without a byte ends it, no redirects, no retry, replies up to
// 16 MB) and fails with an APIError, except that a success reply that does not
// decode fails with DecodingError.
class APIClient {
public:
    // Gives the current access token; asked once per authenticated call, from
    // any thread, and never kept.
    using TokenProvider = std::function<std::optional<std::string>()>;

    APIClient(std::string baseURL, std::shared_ptr<const HttpClient> session, TokenProvider token);

    const std::string& baseURL() const { return baseURL_; }

    // The same client whose calls stop (as APIError offline) once the flag
    // reads true; the flag must outlive the calls.
    APIClient cancellable(const std::atomic<bool>* cancelled) const;

    // Sign-in token exchange (no bearer token needed); the access token.
    std::string redeem(std::string_view code, std::string_view verifier, std::string_view deviceName) const;
    // The account's e-mail.
    std::string whoami() const;
    // Revokes the token; never fails, whatever the service says.
    void revoke() const noexcept;
    Summary summary() const;
    SubmissionsPage submissions(int64_t page) const;
    void accept(std::string_view offer) const;
    // Estimates for pricing records, filed under each record's key as answered.
    std::map<std::string, ValueEstimate> estimates(const std::vector<JsonValue>& sessions) const;
    PayoutOverview payouts() const;
    void setPayoutThreshold(int64_t cents) const;
    void setPayoutName(std::string_view name) const;
    Redemption redeem() const;
    Prepared prepare(const JsonValue& body) const;
    Prepared resume(std::string_view uploadId) const;
    std::map<std::string, AnyDecodable> complete(std::string_view uploadId) const;

    // Maps an unsuccessful status and its reply body to the user's error.
    static APIError error(long status, std::string_view body);

    static constexpr auto idleTimeout = std::chrono::seconds(30);
    static constexpr auto ceiling = std::chrono::minutes(5);
    static constexpr uint64_t maxReplyBytes = 16u << 20;
    static constexpr const char* badIdMessage = "Vellumtide sent an id that isn't valid.";

    // An id from the service as one path segment: percent-encoded so that no
    // "/" or "?" of its own changes the address, and never "", "." or "..".
    // Throws APIError invalid with badIdMessage.
    static std::string pathSegment(std::string_view id);

private:
    HttpRequest request(std::string_view path, const char* method, const JsonValue* body, bool auth) const;
    JsonValue send(const HttpRequest& request) const;

    std::string baseURL_;
    std::shared_ptr<const HttpClient> session_;
    TokenProvider tokenProvider_;
    const std::atomic<bool>* cancelled_ = nullptr;
};

}  // namespace vt
