/*
 * Turns a stream of session records into the figures of a SessionMetrics. add() updates running
 * counts, sets and hashed tallies, choosing by source between the codex record shapes and the
 * message shapes shared by the other known sources; records offered for signals also feed the time
 * span and the list of human turns. A pending-error flag runs from record to record, so they must
 * arrive in the order they happened for recoveries to come out right. finish() derives the
 * remaining figures on a copy and changes nothing, so it can be asked while records are still
 * coming.
 */
#include "sessions/MetricsAccumulator.h"

#include "sessions/SessionReader.h"
#include "text/Py.h"
#include "text/Utf8.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace vt {

namespace {

constexpr size_t kMaxModels = 10;
constexpr size_t kMaxModelNameScalars = 100;
constexpr size_t kSignatureArgumentLimit = 500;
constexpr int64_t kBlockTextScreenLimit = 400;
constexpr size_t kOpenerScalars = 60;
constexpr int64_t kOpenerFrequencyLimit = 2;
// Bounds, both exclusive, for taking create_time as seconds since 1970: roughly 2001 to 2286. A
// value in milliseconds, such as 1'700'000'000'000, falls outside.
constexpr double kCreateTimeLow = 1'000'000'000.0;
constexpr double kCreateTimeHigh = 10'000'000'000.0;
constexpr std::string_view kUserQueryOpen = "<user_query>";
constexpr std::string_view kUserQueryClose = "</user_query>";

constexpr std::array<std::string_view, 6> kEditToolNames = {"Edit",      "Write",       "NotebookEdit",
                                                            "MultiEdit", "apply_patch", "StrReplace"};
constexpr std::array<std::string_view, 5> kChatSources = {"claude_chat", "chatgpt", "gemini", "grok", "deepseek"};
constexpr std::array<std::string_view, 3> kCodexCallTypes = {"function_call", "custom_tool_call",
                                                             "local_shell_call"};
constexpr std::array<std::string_view, 3> kCodexResultTypes = {"function_call_output", "custom_tool_call_output",
                                                               "local_shell_call_output"};
constexpr std::array<std::string_view, 3> kMessageEventTypes = {"user", "assistant", "vt_message"};
// Compared with normalised (lower-cased, whitespace-collapsed) text.
constexpr std::array<std::string_view, 4> kBoilerplatePrefixes = {
    "<", "[request interrupted", "caveat: the messages below were generated",
    "this session is being continued from a previous conversation"};

template <size_t N>
bool isOneOf(std::string_view text, const std::array<std::string_view, N>& set) {
    return std::find(set.begin(), set.end(), text) != set.end();
}

bool isOneOf(std::optional<std::string_view> text, std::initializer_list<std::string_view> set) {
    return text && std::find(set.begin(), set.end(), std::string_view(*text)) != set.end();
}

bool equals(std::optional<std::string_view> text, std::string_view expected) { return text && *text == expected; }

bool isLetterOrNumber(char32_t c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiIdentifierPart(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_'; }

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Event types are told apart as the platform compares texts: canonically
// equivalent texts are the same type. The canonical composition stands for them.
std::string canonicalType(std::string_view eventType) {
    if (isAscii(eventType)) return std::string(eventType);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(eventType);
    icu::UnicodeString composed = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(eventType.data(), static_cast<int32_t>(eventType.size()))),
        status);
    if (U_FAILURE(status)) return std::string(eventType);
    std::string out;
    composed.toUTF8String(out);
    return out;
}

// A model name as Python's re.match("^[A-Za-z0-9][A-Za-z0-9._:/@-]{0,99}$")
// accepts it; "$" also matches before one final line feed.
bool isModelName(std::string_view name) {
    if (!name.empty() && name.back() == '\n') name.remove_suffix(1);
    if (name.empty() || name.size() > kMaxModelNameScalars) return false;
    if (!isAsciiLetter(name[0]) && !isAsciiDigit(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '_' || c == ':' || c == '/' || c == '@' ||
               c == '-';
    });
}

// Helps tell a tool's answer from a person's turn: both can arrive under the user role, and one
// such block is enough to disqualify the whole message.
bool carriesToolResult(const JsonView& content) {
    if (!content || !content->isArray()) return false;
    for (const JsonView element : content->asArray()) {
        if (equals(element.stringAt("type"), "tool_result")) return true;
    }
    return false;
}

bool startsWithBoilerplate(std::string_view normalizedText) {
    return std::any_of(kBoilerplatePrefixes.begin(), kBoilerplatePrefixes.end(),
                       [&](std::string_view prefix) { return normalizedText.starts_with(prefix); });
}

bool hasAtLeastTwoSpaces(std::string_view text) {
    const size_t first = text.find(' ');
    return first != std::string_view::npos && text.find(' ', first + 1) != std::string_view::npos;
}

// text.find(needle, from); glibc's memmem skips through long arguments
// faster than a search that stops at every first letter of the needle.
size_t findFrom(std::string_view text, std::string_view needle, size_t from) {
    if (from > text.size()) return std::string_view::npos;
    const void* found = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

Instant instantOf(const Stamp& stamp) {
    return Instant{std::chrono::microseconds{stamp.seconds * 1'000'000 + stamp.micros}};
}

int64_t floorDiv(int64_t a, int64_t b) {
    // Division in C++ cuts towards zero, so a negative quotient with a remainder is one too high:
    // -1 / 86'400 gives 0, corrected to -1, the day before 1970 began.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

// ---- adding records ----

void MetricsAccumulator::add(const JsonView& record, std::string_view eventType,
                             const std::optional<std::string>& source, bool forSignals) {
    ++metrics_.validLines;
    noteType(eventType);
    if (const auto model = recordModel(record, eventType)) noteModel(*model);
    // Without a source, or with one not listed here, a record still counts as a line, a type and
    // perhaps a model, but adds no messages or tool figures.
    if (source) {
        if (*source == "codex") {
            addCodex(record, eventType);
        } else if (*source == "claude_code" || *source == "cursor" || isOneOf(*source, kChatSources)) {
            addClaudeStyle(record, eventType);
        }
    }
    if (forSignals) addSignals(record);
}

void MetricsAccumulator::noteType(std::string_view eventType) {
    if (isAscii(eventType)) {
        if (types_.find(eventType) == types_.end()) types_.emplace(eventType);
        return;
    }
    types_.insert(canonicalType(eventType));
}

void MetricsAccumulator::noteModel(std::string_view model) {
    // Models already held keep counting after the cap is reached. modelOrder_ keeps first-seen
    // order, which finish() needs to settle ties.
    auto found = modelCounts_.find(model);
    if (found != modelCounts_.end()) {
        ++found->second;
        return;
    }
    if (modelOrder_.size() >= kMaxModels) return;  // an 11th distinct model is never counted
    modelOrder_.emplace_back(model);
    modelCounts_.emplace(std::string(model), 1);
}

void MetricsAccumulator::noteToolName(std::string_view name) {
    if (toolNames_.find(name) == toolNames_.end()) toolNames_.emplace(name);
}

// Only a key per text is kept, so repeats can be counted without holding the messages themselves.
void MetricsAccumulator::noteText(std::string_view text) { ++texts_[Py::key(text)]; }

void MetricsAccumulator::noteRecovery() {
    // The flag is not a count: three failed results followed by a call make one recovery, and
    // further calls add none until the next error.
    if (!pendingError_) return;
    ++metrics_.recoveredErrors;
    pendingError_ = false;
}

std::optional<std::string_view> MetricsAccumulator::recordModel(const JsonView& record,
                                                                std::string_view eventType) {
    JsonView candidate;
    if (eventType == "turn_context") {
        JsonView payload = record.objectAt("payload");
        if (!payload) return std::nullopt;
        candidate = payload->find("model");
    } else {
        JsonView message = record.objectAt("message");
        if (!message) return std::nullopt;
        const bool byAssistant = eventType == "assistant" || equals(message->stringAt("role"), "assistant") ||
                                 equals(record.stringAt("role"), "assistant");
        if (!byAssistant) return std::nullopt;
        candidate = message->find("model");
    }
    if (!candidate || !candidate->isString() || !isModelName(candidate->asString())) return std::nullopt;
    return candidate->asString();
}

// Two kinds of event matter: response_item carries messages, calls and results and feeds the main
// counts, while completed items in event_msg feed separate codex tallies. Kept apart, the two can
// be weighed against each other in finish() rather than added up.
void MetricsAccumulator::addCodex(const JsonView& record, std::string_view eventType) {
    JsonView payload = record.objectAt("payload");
    if (!payload) return;
    std::optional<std::string_view> ptype = payload->stringAt("type");
    if (!ptype) return;
    if (eventType == "response_item") {
        if (*ptype == "message") {
            ++metrics_.messages;
            const JsonView& content = payload->find("content");
            std::string storage;
            const std::string_view text = SessionReader::contentTextView(content, storage);
            metrics_.textChars += static_cast<int64_t>(Py::length(text));
            if (!text.empty()) noteText(text);
            std::optional<std::string_view> role = payload->stringAt("role");
            if (equals(role, "user")) {
                if (!carriesToolResult(content)) ++metrics_.userTurns;
            } else if (equals(role, "assistant")) {
                ++metrics_.assistantTurns;
            }
        } else if (isOneOf(*ptype, kCodexCallTypes)) {
            ++metrics_.toolCalls;
            std::optional<std::string_view> nameMember = payload->stringAt("name");
            const std::string_view name = nameMember ? std::string_view(*nameMember) : std::string_view(*ptype);
            noteToolName(name);
            if (isOneOf(name, kEditToolNames)) ++metrics_.editCalls;
            JsonView arguments = payload->find("arguments");
            if (!arguments || arguments->isNull()) arguments = payload->find("input");
            if (arguments && arguments->isString()) {
                // Tools called from inside a script argument widen the set of distinct names, but
                // do not raise toolCalls or get a signature of their own.
                for (std::string& nested : nestedToolNames(arguments->asString())) toolNames_.insert(std::move(nested));
            }
            noteSignature(name, arguments);
            // The next call after an error counts as the recovery, whatever its own result turns
            // out to be; if that fails too, its result raises the flag again.
            noteRecovery();
        } else if (isOneOf(*ptype, kCodexResultTypes)) {
            ++metrics_.toolResults;
            JsonView output = payload->objectAt("output");
            if (output && Py::truthy(output->find("error"))) {
                ++metrics_.errorResults;
                pendingError_ = true;
            }
        }
        return;
    }
    if (eventType == "event_msg" && *ptype == "item_completed") {
        JsonView item = payload->objectAt("item");
        if (!item) return;
        std::optional<std::string_view> itemType = item->stringAt("type");
        if (equals(itemType, "FileChange")) {
            ++codexFileChanges_;
        } else if (equals(itemType, "CommandExecution")) {
            const auto exitCode = Py::toInt(item->find("exit_code"));
            const bool failed = equals(item->stringAt("status"), "failed") || (exitCode && *exitCode != 0);
            // Recovery here needs a command that did not fail, unlike noteRecovery(), which any
            // later call triggers. Two failures in a row followed by a success give two failed and
            // one recovered.
            if (failed) {
                ++codexFailedCommands_;
                codexPendingFailure_ = true;
            } else if (codexPendingFailure_) {
                ++codexRecoveredCommands_;
                codexPendingFailure_ = false;
            }
        }
    }
}

void MetricsAccumulator::addClaudeStyle(const JsonView& record, std::string_view eventType) {
    const bool conversational = isOneOf(eventType, kMessageEventTypes) || SessionReader::isCursorRecord(record);
    if (conversational) ++metrics_.messages;
    JsonView message = record.objectAt("message");
    if (!message) return;
    const JsonView& content = message->find("content");
    if (conversational) {
        // The speaker is looked for in the message, then in the record, and last in the event type
        // itself, so a record of type user needs no role.
        std::optional<std::string_view> role = message->stringAt("role");
        if (!role) role = record.stringAt("role");
        const std::string_view roleText = role ? std::string_view(*role) : eventType;
        if (roleText == "user") {
            if (!carriesToolResult(content)) ++metrics_.userTurns;
        } else if (roleText == "assistant") {
            ++metrics_.assistantTurns;
        }
    }
    if (!content || !content->isArray()) return;

    int64_t calls = 0, results = 0, edits = 0, errors = 0, characters = 0;
    // Both lists are members reused from record to record to save allocations. They hold views
    // into the current record's JSON, so their contents mean nothing once that record is gone.
    std::vector<std::string_view>& texts = blockTexts_;
    std::vector<std::pair<std::string_view, JsonView>>& toolUses = toolUses_;
    texts.clear();
    toolUses.clear();
    for (const JsonView element : content->asArray()) {
        std::optional<std::string_view> type = element.stringAt("type");
        if (!type) continue;
        if (*type == "tool_use") {
            ++calls;
            std::optional<std::string_view> nameMember = element.stringAt("name");
            const std::string_view name = nameMember ? std::string_view(*nameMember) : std::string_view("(unknown)");
            if (isOneOf(name, kEditToolNames)) ++edits;
            toolUses.emplace_back(name, element.find("input"));
        } else if (*type == "tool_result") {
            ++results;
            if (Py::truthy(element.find("is_error"))) ++errors;
        } else if (*type == "text") {
            if (std::optional<std::string_view> text = element.stringAt("text")) {
                characters += static_cast<int64_t>(Py::length(*text));
                texts.push_back(*text);
            }
        }
    }
    metrics_.toolCalls += calls;
    metrics_.toolResults += results;
    metrics_.editCalls += edits;
    metrics_.textChars += characters;
    for (std::string_view text : texts) noteText(text);
    for (const auto& use : toolUses) noteToolName(use.first);
    for (const auto& [name, input] : toolUses) {
        noteSignature(name, input);
        noteRecovery();  // recovers only from an error of an earlier record
    }
    // This must come after the loop above: a record with both a call and a failed result leaves
    // the flag set, and a call in a later record clears it. Set before the loop, it would be
    // cleared at once.
    if (errors > 0) {
        metrics_.errorResults += errors;
        pendingError_ = true;
    }
}

// Collects the names in calls written tools.name(, with space allowed before the bracket. In await
// tools.read_file ({}) the prefix follows a space, the name runs to read_file, and the bracket
// confirms the call. A repeated call gives its name again; the caller's set drops duplicates.
std::vector<std::string> MetricsAccumulator::nestedToolNames(std::string_view text) {
    static constexpr std::string_view kPrefix = "tools.";
    std::vector<std::string> names;
    size_t pos = 0;
    while ((pos = findFrom(text, kPrefix, pos)) != std::string_view::npos) {
        // At least one scalar must follow the prefix.
        if (pos + kPrefix.size() >= text.size()) break;
        if (pos > 0) {
            size_t beforeStart = 0;
            // The prefix must start a word: in mytools.run( the y before it rules the hit out. The
            // whole character before is decoded, as a letter outside ASCII takes several bytes.
            const char32_t before = Utf8::decodeBefore(text, pos, beforeStart).value;
            if (isLetterOrNumber(before) || before == U'_') {
                ++pos;
                continue;
            }
        }
        size_t i = pos + kPrefix.size();
        if (!isAsciiLetter(text[i]) && text[i] != '_') {
            ++pos;
            continue;
        }
        const size_t nameStart = i;
        while (i < text.size() && isAsciiIdentifierPart(text[i])) ++i;
        if (i == text.size()) {
            ++pos;
            continue;
        }
        const size_t nameEnd = i;
        while (i < text.size()) {
            const Utf8::Scalar scalar = Utf8::decode(text, i);
            if (!Py::isSpace(scalar.value)) break;
            i += scalar.length;
        }
        if (i < text.size() && text[i] == '(') {
            names.emplace_back(text.substr(nameStart, nameEnd - nameStart));
            // The search goes on just inside the bracket, so tools.a(tools.b()) gives both a and
            // b.
            pos = i + 1;
        } else {
            // Only one byte is skipped after a miss, because another prefix may begin inside the
            // rejected name: tools.tools.run( fails at the first prefix and gives run at the
            // second.
            ++pos;
        }
    }
    return names;
}

// ---- signals ----

std::optional<Stamp> MetricsAccumulator::stampOf(const JsonView& record) {
    // Once a timestamp string is present, create_time is not looked at, whatever the parse gives.
    if (std::optional<std::string_view> timestamp = record.stringAt("timestamp")) return Stamp::parse(*timestamp);
    const auto value = Py::realNumber(record.find("create_time"));
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!value || !(*value > kCreateTimeLow && *value < kCreateTimeHigh)) return std::nullopt;
    const double whole = std::floor(*value);
    Stamp stamp;
    stamp.seconds = static_cast<int64_t>(whole);
    stamp.micros = static_cast<int64_t>(std::nearbyint((*value - whole) * 1'000'000.0));  // halves to even
    // Rounding can reach a full second: a fraction of 0.9999998 becomes 1'000'000 micros, which is
    // carried into seconds to keep micros below a million.
    if (stamp.micros >= 1'000'000) {
        stamp.seconds += 1;
        stamp.micros = 0;
    }
    return stamp;
}

void MetricsAccumulator::addSignals(const JsonView& record) {
    if (const auto stamp = stampOf(record)) {
        // Earliest and latest are found by comparing, so records out of time order still give the
        // right span. Records that yield no human turn count here too.
        if (!first_ || stamp->isBefore(*first_)) first_ = stamp;
        if (!last_ || last_->isBefore(*stamp)) last_ = stamp;
    }
    std::string storage;
    const std::optional<std::string_view> text = userText(record, storage);
    if (!text) return;
    const std::optional<std::string> query = userQuery(*text);
    // The query is taken out of its tags before the boilerplate test, since the opening tag begins
    // with a character that test rejects. An empty query gives empty text and is dropped.
    const std::string normalizedText = Py::normalized(query ? *query : *text, std::numeric_limits<int64_t>::max());
    if (normalizedText.empty() || startsWithBoilerplate(normalizedText)) return;
    // In collapsed text, fewer than two spaces means at most two words: "go on" is dropped, "fix
    // the bug" stays.
    if (!hasAtLeastTwoSpaces(normalizedText)) return;
    turns_.push_back(Turn{Py::key(normalizedText), Py::key(opener(normalizedText))});
}

// Finds the text a person wrote in either record shape, or nothing. The view points into the
// record's JSON or into storage, so both must outlive its use; storage must come in empty, as it
// is appended to.
std::optional<std::string_view> MetricsAccumulator::userText(const JsonView& record, std::string& storage) {
    if (Py::truthy(record.find("isMeta"))) return std::nullopt;
    JsonView type = record.find("type");
    JsonView content;
    if (type && type->isString() && type->asString() == "response_item") {
        JsonView payload = record.objectAt("payload");
        if (!payload || !equals(payload->stringAt("type"), "message") || !equals(payload->stringAt("role"), "user")) {
            return std::nullopt;
        }
        content = payload->find("content");
    } else {
        JsonView message = record.objectAt("message");
        if (!message) return std::nullopt;
        JsonView messageRole = message->find("role");
        JsonView role = Py::truthy(messageRole) ? messageRole : record.find("role");
        const bool roleIsUser = role && role->isString() && role->asString() == "user";
        // A missing or null type is let through because the role alone then decides; a type such
        // as assistant is refused even beside a user role.
        const bool typeQualifies =
            !type || type->isNull() || (type->isString() && isOneOf(type->asString(), {"user", "vt_message"}));
        if (!typeQualifies || !roleIsUser) return std::nullopt;
        content = message->find("content");
    }
    const auto blocks = blockTexts(content);
    if (!blocks || blocks->empty()) return std::nullopt;
    // One block, the common case, is viewed where it lies: a huge message is
    // then not copied once more.
    if (blocks->size() == 1) return blocks->front();
    for (size_t i = 0; i < blocks->size(); ++i) {
        if (i > 0) storage.push_back('\n');
        storage.append((*blocks)[i]);
    }
    return std::string_view(storage);
}

// Gives the text blocks worth reading. No value means a tool result was found, which rules the
// whole message out; an empty list means there was no text block to choose from.
std::optional<std::vector<std::string_view>> MetricsAccumulator::blockTexts(const JsonView& content) {
    std::vector<std::string_view> candidates;
    if (content && content->isString()) {
        candidates.push_back(content->asString());
    } else if (content && content->isArray()) {
        for (const JsonView element : content->asArray()) {
            std::optional<std::string_view> type = element.stringAt("type");
            if (isOneOf(type, {"tool_result", "function_call_output"})) return std::nullopt;
            if (!isOneOf(type, {"text", "input_text"})) continue;
            if (std::optional<std::string_view> text = element.stringAt("text")) candidates.push_back(*text);
        }
    }
    std::vector<std::string_view> kept;
    for (std::string_view candidate : candidates) {
        // Each block is screened alone, so boilerplate beside a typed question is removed and the
        // question kept. A block that opens with the user query tag would fail the screen, hence
        // the second test.
        if (!startsWithBoilerplate(Py::normalized(candidate, kBlockTextScreenLimit)) || userQuery(candidate)) {
            kept.push_back(candidate);
        }
    }
    // When every block is boilerplate, the first is handed on all the same, and the test in
    // addSignals() makes the final decision.
    if (kept.empty() && !candidates.empty()) kept.push_back(candidates.front());
    return kept;
}

std::optional<std::string> MetricsAccumulator::userQuery(std::string_view text) {
    const size_t open = text.find(kUserQueryOpen);
    if (open == std::string_view::npos) return std::nullopt;
    const size_t innerStart = open + kUserQueryOpen.size();
    const size_t close = text.find(kUserQueryClose, innerStart);
    if (close == std::string_view::npos) return std::nullopt;
    return Py::strip(text.substr(innerStart, close - innerStart));
}

// Builds the start of a turn with each run of digits replaced by one #, so numbered variants look
// alike: "build 1234 failed" becomes "build # failed". The limit counts characters written, so a
// run of digits uses up one of the 60.
std::string MetricsAccumulator::opener(std::string_view text) {
    std::string out;
    size_t scalars = 0;
    bool afterDigit = false;
    size_t pos = 0;
    while (pos < text.size() && scalars < kOpenerScalars) {
        const Utf8::Scalar scalar = Utf8::decode(text, pos);
        const bool digit = u_charType(static_cast<UChar32>(scalar.value)) == U_DECIMAL_DIGIT_NUMBER;
        if (digit) {
            if (!afterDigit) {
                out.push_back('#');
                ++scalars;
            }
        } else {
            out.append(text.substr(pos, scalar.length));
            ++scalars;
        }
        afterDigit = digit;
        pos += scalar.length;
    }
    return out;
}

// Counts turns that are neither repeated nor templated. Openers are tallied over the whole list
// first, repeats included, since the limit applies to the final number. The turns "fix bug 1 now",
// "fix bug 2 now" and "fix bug 3 now" share the opener "fix bug # now", seen three times, so none
// counts; with only two of them, both count. A turn sent twice counts once, if no other turn
// shares its opener.
int64_t MetricsAccumulator::distinctHumanTurns(const std::vector<Turn>& turns) {
    std::unordered_map<Py::Key128, int64_t> openerCounts;
    for (const Turn& t : turns) ++openerCounts[t.opener];
    std::unordered_set<Py::Key128> seen;
    int64_t count = 0;
    for (const Turn& t : turns) {
        if (seen.count(t.turn) != 0) continue;
        if (openerCounts[t.opener] > kOpenerFrequencyLimit) continue;
        seen.insert(t.turn);
        ++count;
    }
    return count;
}

// "<name>:" and the arguments' JSON text cut to its first 500 bytes, written
// after the name in one buffer: the cut counts from where the JSON starts.
void MetricsAccumulator::noteSignature(std::string_view name, const JsonView& arguments) {
    std::string& signature = signature_;
    signature.assign(name).push_back(':');
    // For the name Edit the buffer holds 5 bytes before the JSON, so the limit is 505. The cut may
    // split a character, which does no harm as only the key of these bytes is kept.
    const size_t limit = signature.size() + kSignatureArgumentLimit;
    Py::dump(arguments, signature, limit);
    if (signature.size() > limit) signature.resize(limit);
    ++signatures_[Py::key(signature)];
}

// ---- finishing ----

SessionMetrics MetricsAccumulator::finish(const std::optional<std::string>& source) const {
    SessionMetrics m = metrics_;
    if (source && *source == "codex") {
        // The larger of the two tallies is taken, not the sum, so an edit reported both as a call
        // and as a file change is not counted twice.
        m.editCalls = std::max(m.editCalls, codexFileChanges_);
        // Errors and recoveries are replaced together: one tally's errors beside the other's
        // recoveries could show more recoveries than errors.
        if (m.errorResults < codexFailedCommands_) {
            m.errorResults = codexFailedCommands_;
            m.recoveredErrors = codexRecoveredCommands_;
        }
    }
    m.typeCount = static_cast<int64_t>(types_.size());
    m.distinctToolNames = static_cast<int64_t>(toolNames_.size());
    m.textMessages = 0;
    m.duplicateTextMessages = 0;
    // A text counts as a duplicate from its second appearance on: seen three times, it adds 3
    // messages and 2 duplicates.
    for (const auto& entry : texts_) {
        m.textMessages += entry.second;
        if (entry.second >= 2) m.duplicateTextMessages += entry.second - 1;
    }
    m.maxToolSignatureCount = 0;
    for (const auto& entry : signatures_) m.maxToolSignatureCount = std::max(m.maxToolSignatureCount, entry.second);

    std::vector<std::string> order = modelOrder_;
    // Highest count first; the stable sort leaves equal counts in first-seen order. noteModel()
    // adds a name to both containers together, so at() finds each one.
    std::stable_sort(order.begin(), order.end(), [this](const std::string& x, const std::string& y) {
        return modelCounts_.at(x) > modelCounts_.at(y);
    });
    m.models.clear();
    for (const std::string& name : order) m.models.emplace_back(name, modelCounts_.at(name));

    m.firstTimestamp = first_ ? std::optional<Instant>(instantOf(*first_)) : std::nullopt;
    m.lastTimestamp = last_ ? std::optional<Instant>(instantOf(*last_)) : std::nullopt;
    // The date is the local one: offset is added before dividing into days, while the two instants
    // above leave it out. With seconds 84'600 and offset 3'600 the sum is 88'200, day 1 rather
    // than day 0.
    m.sessionDate = last_ ? std::optional<CivilDate>(CivilDate::fromDayNumber(floorDiv(last_->seconds + last_->offset,
                                                                                        86'400)))
                          : std::nullopt;
    m.humanTurns = distinctHumanTurns(turns_);
    return m;
}

}  // namespace vt
