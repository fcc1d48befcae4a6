/*
 * Decides whether a session is priced as a sub-agent and turns its identity into the JSON object
 * sent for an estimate. The object starts with fixed members, goes on with the metrics' counts and
 * the model names, and ends with the times and date that are known. Two helpers write those as UTC
 * text and plain dates; the identity itself is only read.
 */
#include "sessions/SessionIdentity.h"

#include <chrono>
#include <cstdio>

namespace vt {

namespace {

constexpr size_t kMaxPricedModels = 10;

// "2025-03-07T09:05:00Z": UTC, whole seconds; the fraction is dropped, never rounded up.
std::string internetDateTime(Instant instant) {
    using namespace std::chrono;
    // floor also goes down before 1970, where a plain cast would cut toward zero and so move the
    // time up.
    const auto secs = floor<seconds>(instant).time_since_epoch().count();
    // Integer division cuts toward zero, so negative seconds are rounded down by hand: -1 gives
    // day -1 and second 86399, which is 23:59:59 on 1969-12-31.
    const int64_t dayNumber = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const int64_t secondOfDay = secs - dayNumber * 86400;
    const CivilDate date = CivilDate::fromDayNumber(dayNumber);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(date.year),
                  static_cast<long long>(date.month), static_cast<long long>(date.day),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return text;
}

std::string dateText(const CivilDate& date) {
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(date.year),
                  static_cast<long long>(date.month), static_cast<long long>(date.day));
    return text;
}

}  // namespace

bool SessionIdentity::isSubagentForPricing() const {
    // For Codex the agent id is ignored, since SessionReader also fills it from a nickname, path
    // or role in the payload.
    if (source && *source == "codex") return isSubagentByContent;
    return agentId.has_value();
}

JsonValue SessionIdentity::estimateRequest(std::string_view key, bool subagentByPath) const {
    const SessionMetrics& m = metrics;
    JsonElements modelNames;
    for (size_t i = 0; i < m.models.size() && i < kMaxPricedModels; ++i) {
        modelNames.push_back(JsonValue::string(m.models[i].name));
    }
    JsonMembers members;
    // 4 leading members, 15 counts, the models and up to 3 times and dates make 23.
    members.reserve(23);
    members.emplace_back("key", JsonValue::string(std::string(key)));
    members.emplace_back("source", source ? JsonValue::string(*source) : JsonValue::null());
    members.emplace_back("has_session_id", JsonValue::boolean(sessionId && !sessionId->empty()));
    // Either sign is enough: the caller's finding by path or the session's own data.
    members.emplace_back("is_subagent", JsonValue::boolean(subagentByPath || isSubagentForPricing()));
    // userTurns and assistantTurns are not among the counts sent.
    const std::pair<const char*, int64_t> counts[] = {
        {"valid_lines", m.validLines},
        {"invalid_lines", m.invalidLines},
        {"type_count", m.typeCount},
        {"messages", m.messages},
        {"human_turns", m.humanTurns},
        {"text_chars", m.textChars},
        {"tool_calls", m.toolCalls},
        {"tool_results", m.toolResults},
        {"distinct_tool_names", m.distinctToolNames},
        {"edit_calls", m.editCalls},
        {"error_results", m.errorResults},
        {"recovered_errors", m.recoveredErrors},
        {"text_messages", m.textMessages},
        {"duplicate_text_messages", m.duplicateTextMessages},
        {"max_tool_signature_count", m.maxToolSignatureCount},
    };
    for (const auto& [name, count] : counts) members.emplace_back(name, JsonValue::integer(count));
    members.emplace_back("models", JsonValue::array(std::move(modelNames)));
    if (m.firstTimestamp) members.emplace_back("first_at", JsonValue::string(internetDateTime(*m.firstTimestamp)));
    if (m.lastTimestamp) members.emplace_back("last_at", JsonValue::string(internetDateTime(*m.lastTimestamp)));
    if (m.sessionDate) members.emplace_back("session_date", JsonValue::string(dateText(*m.sessionDate)));
    return JsonValue::object(std::move(members));
}

}  // namespace vt
