#pragma once

#include "sessions/SessionMetrics.h"
#include "text/JsonView.h"
#include "text/Key128.h"
#include "text/SeededHash.h"
#include "text/Stamp.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vt {

// Builds the SessionMetrics of one session file from its records, fed in file
// order. Every rule here mirrors the service's Python reference code, which
// recomputes the same counts from the same file, so the Py rules are used for
// everything that is counted. One accumulator per file; not shared.
class MetricsAccumulator {
public:
    struct Turn {
        Py::Key128 turn;
        Py::Key128 opener;
    };

    // Counts one record (a JSON object) under the session's source label as
    // known so far. `forSignals` is false for a line that needed UTF-8 repair:
    // such a record adds no time and no human turn.
    void add(const JsonView& record, std::string_view eventType, const std::optional<std::string>& source,
             bool forSignals);

    // The reader counts lines that are not JSON objects here directly.
    void addInvalidLine() { ++metrics_.invalidLines; }

    // The final counts; only the label given here decides the Codex corrections.
    SessionMetrics finish(const std::optional<std::string>& source) const;

    // The record's time: its "timestamp" text, or else a plausible
    // "create_time" in seconds since 1970.
    static std::optional<Stamp> stampOf(const JsonView& record);
    // The human text of a user record, or nullopt: a view of the record's one
    // text block, or of several joined in `storage`.
    static std::optional<std::string_view> userText(const JsonView& record, std::string& storage);
    // The stripped text between the first "<user_query>" and the next "</user_query>".
    static std::optional<std::string> userQuery(std::string_view text);
    // The first 60 scalars of the text after each run of decimal digits became "#".
    static std::string opener(std::string_view text);
    // Distinct turn texts whose opener occurs at most twice among all candidates.
    static int64_t distinctHumanTurns(const std::vector<Turn>& turns);
    // Tools that a code-mode call invokes inside its arguments: "tools.<name>(".
    static std::vector<std::string> nestedToolNames(std::string_view text);
    // The model a record names, when it is a plausible model name.
    static std::optional<std::string_view> recordModel(const JsonView& record, std::string_view eventType);
    // The text candidates of a content value; nullopt when it carries a tool result.
    static std::optional<std::vector<std::string_view>> blockTexts(const JsonView& content);

private:
    void addCodex(const JsonView& record, std::string_view eventType);
    void addClaudeStyle(const JsonView& record, std::string_view eventType);
    void addSignals(const JsonView& record);
    void noteSignature(std::string_view name, const JsonView& arguments);
    void noteModel(std::string_view model);
    void noteToolName(std::string_view name);
    void noteType(std::string_view eventType);
    void noteText(std::string_view text);
    void noteRecovery();

    // Texts looked up by view, so that a text already kept costs no copy.
    using TextSet = std::unordered_set<std::string, SeededHash, std::equal_to<>>;

    SessionMetrics metrics_;
    TextSet types_;      // canonically composed, so equivalent texts count once
    TextSet toolNames_;  // UTF-8 bytes
    std::unordered_map<Py::Key128, int64_t> signatures_;
    std::unordered_map<Py::Key128, int64_t> texts_;
    std::unordered_map<std::string, int64_t, SeededHash, std::equal_to<>> modelCounts_;
    // Kept between records for their capacity.
    std::string signature_;
    std::vector<std::string_view> blockTexts_;
    std::vector<std::pair<std::string_view, JsonView>> toolUses_;
    std::vector<std::string> modelOrder_;
    bool pendingError_ = false;
    int64_t codexFileChanges_ = 0;
    int64_t codexFailedCommands_ = 0;
    int64_t codexRecoveredCommands_ = 0;
    bool codexPendingFailure_ = false;
    std::vector<Turn> turns_;
    std::optional<Stamp> first_;
    std::optional<Stamp> last_;
};

}  // namespace vt
