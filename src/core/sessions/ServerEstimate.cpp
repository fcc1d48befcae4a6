/*
 * Decodes one parsed JSON object into an estimate, checking members in a fixed order and stopping
 * at the first that does not fit. The helpers report through a bool and an optional message, which
 * decode turns into nullopt. The estimate is filled as a local and returned only after the last
 * check, so a caller never sees a half-filled one.
 */
#include "sessions/ServerEstimate.h"

#include <cmath>
#include <limits>

namespace vt {

namespace {

// Returns false so that a bool helper can report and leave in one statement; a null `error` just
// drops the message.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// A whole number that fits a signed 64-bit integer; a whole double counts too,
// since the service's JSON writer may print integers that way.
std::optional<int64_t> wholeNumber(const JsonValue& value) {
    if (value.isInt()) return value.asInt();
    if (value.isUInt()) {
        // A larger value would turn negative in the cast below.
        if (value.asUInt() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(value.asUInt());
    }
    if (value.isDouble()) {
        const double d = value.asDouble();
        // Checked before the cast, which is undefined out of range. The upper bound is 2^63, one
        // past the largest int64_t, hence >=, while -2^63 itself fits. NaN fails the trunc
        // comparison and infinities the range: 1250.0 gives 1250, 12.5 nothing.
        if (std::trunc(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// Appends in array order; an empty array is accepted, and elements before a non-string stay in
// `out`.
bool readTexts(const JsonValue& object, const char* name, std::vector<std::string>& out, std::string* error) {
    const JsonValue* member = object.find(name);
    if (!member) return fail(error, std::string("missing member \"") + name + "\"");
    if (!member->isArray()) return fail(error, std::string("member \"") + name + "\" is not an array");
    for (const JsonValue& element : member->asArray()) {
        if (!element.isString()) return fail(error, std::string("member \"") + name + "\" holds a non-string");
        out.push_back(element.asString());
    }
    return true;
}

bool readCents(const JsonValue& object, const char* name, int64_t& out, std::string* error) {
    const JsonValue* member = object.find(name);
    if (!member) return fail(error, std::string("missing member \"") + name + "\"");
    const auto number = wholeNumber(*member);
    if (!number) return fail(error, std::string("member \"") + name + "\" is not an integer");
    out = *number;
    return true;
}

}  // namespace

std::optional<ServerEstimate> ServerEstimate::decode(const JsonValue& value, std::string* error) {
    if (!value.isObject()) {
        fail(error, "estimate is not an object");
        return std::nullopt;
    }
    ServerEstimate estimate;
    const JsonValue* eligible = value.find("eligible");
    if (!eligible) {
        fail(error, "missing member \"eligible\"");
        return std::nullopt;
    }
    if (!eligible->isBool()) {
        fail(error, "member \"eligible\" is not a boolean");
        return std::nullopt;
    }
    estimate.eligible = eligible->asBool();
    if (!readCents(value, "low_cents", estimate.low_cents, error)) return std::nullopt;
    if (!readCents(value, "high_cents", estimate.high_cents, error)) return std::nullopt;
    if (!readTexts(value, "reasons", estimate.reasons, error)) return std::nullopt;
    if (!readTexts(value, "tips", estimate.tips, error)) return std::nullopt;
    // An empty string still counts as a reason; only absence or null leaves the field unset.
    if (const JsonValue* reason = value.find("ineligible_reason"); reason && !reason->isNull()) {
        if (!reason->isString()) {
            fail(error, "member \"ineligible_reason\" is not a string");
            return std::nullopt;
        }
        estimate.ineligible_reason = reason->asString();
    }
    return estimate;
}

}  // namespace vt
