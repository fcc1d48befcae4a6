/*
 * Calls the service's JSON endpoints through a shared HttpClient. An endpoint method has request
 * build the message, send performs it and turns failures into APIError, and a typed decoder reads
 * the parsed reply. Sign-out's revoke bypasses send because its outcome does not matter. Ids that
 * go into a path pass through pathSegment first, since request appends the path unchanged.
 */
#include "service/APIClient.h"

#include "service/AppInfo.h"
#include "service/DecodingError.h"
#include "service/PercentEncoding.h"
#include "service/WireReader.h"
#include "sessions/ServerEstimate.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <utility>

namespace vt {

namespace {

JsonValue emptyObject() {
    return JsonValue::object({});
}

JsonValue text(std::string_view value) {
    return JsonValue::string(std::string(value));
}

// What a path segment may hold as it is: the path's set without "/".
constexpr std::string_view kSegmentAllowed = "-._~!$&'()*+,;=:@";

}  // namespace

APIClient::APIClient(std::string baseURL, std::shared_ptr<const HttpClient> session, TokenProvider token)
    : baseURL_(std::move(baseURL)), session_(std::move(session)), tokenProvider_(std::move(token)) {}

// The copy uses the same session and token provider but carries the flag into each request it
// builds. Only the pointer is stored, so the flag must outlive the copy and its running requests.
APIClient APIClient::cancellable(const std::atomic<bool>* cancelled) const {
    APIClient copy = *this;
    copy.cancelled_ = cancelled;
    return copy;
}

// A null body sends neither content nor a content type, and an auth of false leaves the token
// provider unasked. The path must start with a slash unless baseURL_ ends in one.
HttpRequest APIClient::request(std::string_view path, const char* method, const JsonValue* body, bool auth) const {
    HttpRequest built;
    // Paths arrive ready: fixed text plus ids already made into segments.
    built.url = baseURL_ + std::string(path);
    built.method = method;
    built.idleTimeout = idleTimeout;
    built.timeout = ceiling;
    built.maxBodyBytes = maxReplyBytes;
    built.cancelled = cancelled_;
    built.headers = {{AppInfo::versionHeader, AppInfo::version()}, {"accept", "application/json"}};
    if (auth) {
        // The token is asked for anew on each authorized request, so a changed one is picked up at
        // once. A missing provider and a missing token both end as signed out, before anything is
        // sent.
        const std::optional<std::string> token = tokenProvider_ ? tokenProvider_() : std::nullopt;
        if (!token) throw APIError::signedOut();
        built.headers.emplace_back("authorization", "Bearer " + *token);
    }
    if (body) {
        built.headers.emplace_back("content-type", "application/json");
        built.body = JsonWriter::write(*body);
    }
    return built;
}

JsonValue APIClient::send(const HttpRequest& request) const {
    HttpResponse response;
    try {
        // Callers see each HttpError as offline; other exceptions pass through as they are.
        response = session_->perform(request);
    } catch (const HttpError&) {
        throw APIError::offline();
    }
    // The status is judged before the body is parsed as a result, because an error reply need not
    // be JSON and error copes with that.
    if (response.status < 200 || response.status > 299) throw error(response.status, response.body);
    auto value = JsonReader::parseOnce(response.body);
    if (!value) throw DecodingError("the reply is not JSON");
    return std::move(*value);
}

std::string APIClient::pathSegment(std::string_view id) {
    // The dot is among the allowed characters, so "." and ".." would survive encoding and be taken
    // as path steps. An empty id would leave two slashes in a row and address something else.
    if (id.empty() || id == "." || id == "..") throw APIError::invalid(badIdMessage);
    // The slash is not in the allowed set: "a/b" becomes "a%2Fb" and stays one segment.
    return PercentEncoding::encoded(id, kSegmentAllowed);
}

APIError APIClient::error(long status, std::string_view body) {
    const auto parsed = JsonReader::parseOnce(body);
    // Anything but a JSON object counts as an empty one, so the lookups below find nothing. A 502
    // with an HTML page thus gives "Something went wrong (502). Try again."
    const JsonValue object = parsed && parsed->isObject() ? *parsed : emptyObject();
    const std::string* errorText = object.stringAt("error");
    const std::string message = errorText ? *errorText
                                          : "Something went wrong (" + std::to_string(status) + "). Try again.";
    switch (status) {
    case 400:
    case 403:
        return APIError::invalid(message);
    case 401:
        return APIError::signedOut();
    case 409:
        // The id and status of the existing item are optional; a conflict without them is still
        // reported as one.
        return APIError::conflict(object.optionalStringAt("existing_id"), object.optionalStringAt("existing_status"),
                                  message);
    case 422:
        return APIError::verificationFailed(message);
    case 426:
        return APIError::updateRequired(message);
    case 429:
        return APIError::rateLimited(message);
    default:
        // Statuses without a case of their own end here, 404 and 500 alike, with the number kept
        // for the caller.
        return APIError::server(static_cast<int>(status), message);
    }
}

// Sent without authorization, since the access token is what this call obtains. As PKCE requires,
// the verifier must be the one whose challenge started this sign-in.
std::string APIClient::redeem(std::string_view code, std::string_view verifier, std::string_view deviceName) const {
    const JsonValue body = JsonValue::object({
        {"grant_type", text("authorization_code")},
        {"client_id", text(AppInfo::clientId)},
        {"code", text(code)},
        {"code_verifier", text(verifier)},
        {"redirect_uri", text(AppInfo::redirectURI)},
        {"device_name", text(deviceName)},
    });
    return WireReader(send(request("/api/extension/token", "POST", &body, false)), "TokenResponse")
        .text("access_token");
}

std::string APIClient::whoami() const {
    return WireReader(send(request("/api/contribute/whoami", "GET", nullptr, true)), "Me").text("email");
}

void APIClient::revoke() const noexcept {
    try {
        const JsonValue body = emptyObject();
        // Building the request belongs inside the try: it throws when there is no token, and an
        // exception leaving a noexcept function would end the process. Call this while the
        // provider still returns the token to be revoked.
        const HttpRequest built = request("/api/extension/revoke", "POST", &body, true);
        session_->perform(built);
    } catch (...) {
        // Sign-out goes on whatever happened here.
    }
}

Summary APIClient::summary() const {
    return Summary::decode(send(request("/api/extension/summary", "GET", nullptr, true)));
}

SubmissionsPage APIClient::submissions(int64_t page) const {
    HttpRequest built = request("/api/desktop/submissions", "GET", nullptr, true);
    // The query is added to the finished URL; a decimal number needs no percent encoding.
    built.url += "?page=" + std::to_string(page);
    return SubmissionsPage::decode(send(built));
}

void APIClient::accept(std::string_view offer) const {
    const JsonValue body = emptyObject();
    const std::string path = "/api/extension/offers/" + pathSegment(offer) + "/accept";
    WireReader(send(request(path, "POST", &body, true)), "Accepted").boolean("accepted");
}

std::map<std::string, ValueEstimate> APIClient::estimates(const std::vector<JsonValue>& sessions) const {
    const JsonValue body = JsonValue::object({{"sessions", JsonValue::array(sessions)}});
    const JsonValue reply = send(request("/api/desktop/estimate", "POST", &body, true));
    const JsonValue& answers = WireReader(reply, "Response").object("estimates");
    std::map<std::string, ValueEstimate> estimates;
    for (const auto& [key, answer] : answers.asObject()) {
        std::string problem;
        const auto estimate = ServerEstimate::decode(answer, &problem);
        // One answer that cannot be decoded fails the whole batch, so callers never get a partial
        // map from it. A key the server did not answer simply has no entry.
        if (!estimate) throw DecodingError("Response.estimates: " + problem);
        estimates[key] = ValueEstimate::fromServer(*estimate);
    }
    return estimates;
}

PayoutOverview APIClient::payouts() const {
    return PayoutOverview::decode(send(request("/api/desktop/payouts", "GET", nullptr, true)));
}

void APIClient::setPayoutThreshold(int64_t cents) const {
    const JsonValue body = JsonValue::object({{"threshold_cents", JsonValue::integer(cents)}});
    WireReader(send(request("/api/desktop/payouts/threshold", "POST", &body, true)), "Saved").boolean("saved");
}

void APIClient::setPayoutName(std::string_view name) const {
    const JsonValue body = JsonValue::object({{"name", text(name)}});
    WireReader(send(request("/api/desktop/payouts/recipient", "POST", &body, true)), "Saved").boolean("saved");
}

// Shares only its name with the token exchange above: this overload asks for a payout and needs a
// signed-in user.
Redemption APIClient::redeem() const {
    const JsonValue body = emptyObject();
    return Redemption::decode(send(request("/api/desktop/payouts/redeem", "POST", &body, true)));
}

Prepared APIClient::prepare(const JsonValue& body) const {
    return Prepared::decode(send(request("/api/contribute/uploads", "POST", &body, true)));
}

// Returns the same type as prepare, so a resumed upload can be carried on like a new one. The
// upload is named in the path alone; the body is an empty object.
Prepared APIClient::resume(std::string_view uploadId) const {
    const JsonValue body = emptyObject();
    const std::string path = "/api/contribute/uploads/" + pathSegment(uploadId) + "/resume";
    return Prepared::decode(send(request(path, "POST", &body, true)));
}

std::map<std::string, AnyDecodable> APIClient::complete(std::string_view uploadId) const {
    const JsonValue body = emptyObject();
    const std::string path = "/api/contribute/uploads/" + pathSegment(uploadId) + "/complete";
    const JsonValue reply = send(request(path, "POST", &body, true));
    if (!reply.isObject()) throw DecodingError("the reply is not a JSON object");
    std::map<std::string, AnyDecodable> members;
    // Only the member names are taken over. Each value is a default AnyDecodable, so callers can
    // tell which members came but not what they held.
    for (const auto& [key, value] : reply.asObject()) members[key] = AnyDecodable{};
    return members;
}

}  // namespace vt
