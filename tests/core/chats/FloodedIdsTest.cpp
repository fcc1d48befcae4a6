// Ids and names made to share one value of std::hash cost a platform parser
// about what ordinary ones do: every table a parser keys by an export's
// strings, reached through its public entry.

#include "chats/ChatBranch.h"
#include "chats/ChatGptExport.h"
#include "chats/ClaudeExport.h"
#include "chats/DeepSeekExport.h"
#include "text/EcmaJson.h"
#include "text/EcmaString.h"

#include "support/CollidingKeys.h"
#include "support/CostRatio.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vt {
namespace {

using test::CollidingKeys;
using test::CostRatio;

// 16,384 is 2 to the 14th. If one hash bucket held every id and were searched in line, building a
// table would take about 16,384 * 16,384 / 2, or 134 million comparisons, which the cost ratio
// cannot hide.
constexpr int kSegments = 14;  // 16,384 ids
// Upper limit on flooded cost divided by ordinary cost. Equal work gives a ratio near 1, so 8
// leaves room for timing noise, while a search through one long bucket lands far above it.
constexpr double kBound = 8;

// Ids are UTF-16 for the hash tables, but the exports are written as UTF-8 JSON. The callers add
// no quotes of their own, so the result has to be a complete JSON string literal.
std::string quoted(const std::u16string& id) { return CollidingKeys::jsonString(EcmaString::toUtf8(id)); }

// Node i of a chain: its parent is node i - 1, its child node i + 1.
std::string parentOf(const std::vector<std::u16string>& ids, size_t i) { return i ? quoted(ids[i - 1]) : "null"; }
// The comparison adds to i instead of subtracting from size(), which is unsigned and would wrap on
// an empty list. The last node gets an empty array and so is the chain's leaf.
std::string childrenOf(const std::vector<std::u16string>& ids, size_t i) {
    return i + 1 < ids.size() ? "[" + quoted(ids[i + 1]) + "]" : "[]";
}

// Writes one conversation that is a single unbranched chain. Each id turns up as mapping key, as
// "id", and in its neighbours' "parent" and "children", so both the building of the table and the
// lookups along the chain meet the colliding keys.
std::string chatGptChain(const std::vector<std::u16string>& ids) {
    std::string mapping;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Roles alternate by parity and create_time rises by one second a node, so chain order and
        // time order agree.
        mapping += (i ? "," : "") + quoted(ids[i]) + ":{\"id\":" + quoted(ids[i]) + ",\"parent\":" + parentOf(ids, i) +
                   ",\"children\":" + childrenOf(ids, i) + ",\"message\":{\"author\":{\"role\":\"" +
                   (i % 2 ? "assistant" : "user") + "\"},\"create_time\":" + std::to_string(1700000000 + i) +
                   ",\"content\":{\"content_type\":\"text\",\"parts\":[\"m" + std::to_string(i) + "\"]}}}";
    }
    // The current node is the chain's end, so the active branch is the whole chain and a parse
    // should keep one message for each id. back() needs ids to be non-empty.
    return "[{\"title\":\"t\",\"create_time\":1700000000,\"current_node\":" + quoted(ids.back()) + ",\"mapping\":{" +
           mapping + "}}]";
}

// Returns bare object members without enclosing braces, so that the mapping form can place them
// inside "message" and the list form beside "message_id". The seconds wrap at 60 and are padded to
// two digits: i = 61 gives 00:00:01, so times repeat and do not order the messages.
std::string deepSeekFragments(size_t i) {
    return std::string("\"fragments\":[{\"type\":\"") + (i % 2 ? "RESPONSE" : "REQUEST") + "\",\"content\":\"m" +
           std::to_string(i) + "\"}],\"inserted_at\":\"2025-01-01T00:00:" + (i % 60 < 10 ? "0" : "") +
           std::to_string(i % 60) + "Z\"";
}

// A mapping without a current node: its root's single branch, walked down.
std::string deepSeekMapping(const std::vector<std::u16string>& ids) {
    std::string mapping;
    for (size_t i = 0; i < ids.size(); ++i) {
        // No "current_node" is written anywhere in this form. Each node has at most one child, so
        // the walk down from the root has one way to go and ends at the last id.
        mapping += (i ? "," : "") + quoted(ids[i]) + ":{\"id\":" + quoted(ids[i]) + ",\"parent\":" + parentOf(ids, i) +
                   ",\"children\":" + childrenOf(ids, i) + ",\"message\":{" + deepSeekFragments(i) + "}}";
    }
    return "[{\"id\":\"c\",\"title\":\"t\",\"mapping\":{" + mapping + "}}]";
}

// A message list naming parents (ChatBranch): to the current message, or
// else along the newest branch.
std::string deepSeekList(const std::vector<std::u16string>& ids, bool current) {
    std::string messages;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The std::string around the comma is needed because two string literals cannot be added.
        // The first message leaves "parent_id" out altogether instead of writing null, which makes
        // it the root.
        messages += std::string(i ? "," : "") + "{\"message_id\":" + quoted(ids[i]) +
                    (i ? ",\"parent_id\":" + quoted(ids[i - 1]) : "") + "," + deepSeekFragments(i) + "}";
    }
    // The key is written only when `current` is set, and its absence is what sends the parser
    // along the newest branch. Both forms describe the same chain and should keep the same number
    // of messages.
    return "[{\"id\":\"c\",\"title\":\"t\"," +
           (current ? "\"current_message_id\":" + quoted(ids.back()) + "," : std::string()) + "\"messages\":[" +
           messages + "]}]";
}

// One message whose attachments are told apart by file name.
std::string claudeAttachments(const std::vector<std::u16string>& names) {
    std::string files;
    for (size_t i = 0; i < names.size(); ++i) {
        files += (i ? "," : "") + std::string("{\"file_name\":") + quoted(names[i]) + ",\"extracted_content\":\"x\"}";
    }
    // The first attachment is appended once more, cut out up to its closing brace, so that there
    // is one more attachment than there are names. The test still expects names.size() of them,
    // which proves that the table of names was consulted. The cut relies on the first name holding
    // no '}'.
    return "[{\"uuid\":\"c\",\"name\":\"t\",\"chat_messages\":[{\"sender\":\"human\",\"text\":\"hi\",\"attachments\":[" +
           files + "," + files.substr(0, files.find('}') + 1) + "]}]}]";
}

// One row of the test: how to write an export from a list of ids, which public parser reads it,
// and how to count what survived.
struct Table {
    const char* name;
    // A std::function, so that a row can hold either a plain function or a lambda that fixes an
    // extra argument.
    std::function<std::string(const std::vector<std::u16string>& ids)> exportOf;
    std::function<std::vector<ChatConversation>(const EcmaValue&)> parse;
    // What the parse should keep of an export of `ids` ids.
    size_t (*kept)(const ChatConversation& conversation);
};

size_t messages(const ChatConversation& conversation) { return conversation.messages.size(); }
// Counts over all messages of the conversation; the comparison yields a bool, which adds 1 for an
// attachment and 0 for other items.
size_t attachments(const ChatConversation& conversation) {
    size_t count = 0;
    for (const ChatMessage& message : conversation.messages) {
        for (const ChatContentItem& item : message.content) count += item.type == ChatContentItem::Type::Attachment;
    }
    return count;
}

// The two DeepSeek list rows differ only in the `current` flag bound by their lambdas, which makes
// them fit the one-argument signature. A new table keyed by export strings is covered by adding a
// row here.
const Table kTables[] = {
    {"ChatGPT mapping ids", chatGptChain, ChatGptExport::parse, messages},
    {"DeepSeek mapping ids", deepSeekMapping, DeepSeekExport::parse, messages},
    {"DeepSeek list ids to the current message", [](const auto& ids) { return deepSeekList(ids, true); },
     DeepSeekExport::parse, messages},
    {"DeepSeek list ids along the newest branch", [](const auto& ids) { return deepSeekList(ids, false); },
     DeepSeekExport::parse, messages},
    {"Claude attachment names", claudeAttachments, ClaudeExport::parse, attachments},
};

TEST(FloodedIds, EveryParserTableCostsWhatOrdinaryIdsCost) {
    const std::vector<std::u16string> flooded = CollidingKeys::utf16(kSegments);
    // Same count and same length as the flooded ids, so the two exports differ in how their ids
    // hash and not in how much text there is to read.
    const std::vector<std::u16string> ordinary = CollidingKeys::ordinaryUtf16(flooded.size(), flooded[0].size());
    for (const Table& table : kTables) {
        SCOPED_TRACE(table.name);
        // The JSON is parsed here, outside the timed lambdas, so the ratio covers the platform
        // parser alone.
        const std::optional<EcmaValue> floodedExport = EcmaJson::parseUtf8(table.exportOf(flooded));
        const std::optional<EcmaValue> ordinaryExport = EcmaJson::parseUtf8(table.exportOf(ordinary));
        ASSERT_TRUE(floodedExport && ordinaryExport);
        // The assertion returns from this lambda only, and keeps conversations[0] from being read
        // when nothing was parsed. The count of kept items is checked in the timed run itself, so
        // a parser cannot look fast by dropping messages.
        const auto read = [&](const EcmaValue& value) {
            const std::vector<ChatConversation> conversations = table.parse(value);
            ASSERT_EQ(conversations.size(), 1u);
            EXPECT_EQ(table.kept(conversations[0]), flooded.size()) << "one for each id, the repeated name once";
        };
        const double ratio = CostRatio::of([&] { read(*floodedExport); }, [&] { read(*ordinaryExport); });
        ::testing::Test::RecordProperty(std::string(table.name) + " ratio_x1000", static_cast<int>(ratio * 1000));
        // EXPECT lets the remaining tables be measured after one exceeds the bound.
        EXPECT_LT(ratio, kBound) << "flooded ids against ordinary ones";
    }
}

// ChatBranch's own entry, as Grok's responses reach it: a chain, and a side
// leaf so that the newest branch is walked up.
TEST(FloodedIds, ChatBranchCostsWhatOrdinaryIdsCost) {
    const std::vector<std::u16string> flooded = CollidingKeys::utf16(kSegments);
    const std::vector<std::u16string> ordinary = CollidingKeys::ordinaryUtf16(flooded.size(), flooded[0].size());
    // Entry i names entry i - 1 as its parent and has time i, so the newest entry is the chain's
    // end.
    const auto entriesOf = [](const std::vector<std::u16string>& ids) {
        std::vector<ChatBranch::Entry> entries;
        for (size_t i = 0; i < ids.size(); ++i) {
            entries.push_back({ids[i], i ? std::optional(ids[i - 1]) : std::nullopt, static_cast<double>(i)});
        }
        // The side leaf hangs off the root and its time of -1 is older than the whole chain, so it
        // must not win as newest. With 16,384 ids there are 16,385 entries and an expected branch
        // of 16,384.
        entries.push_back({u"side", ids[0], -1.0});
        return entries;
    };
    const std::vector<ChatBranch::Entry> floodedEntries = entriesOf(flooded);
    const std::vector<ChatBranch::Entry> ordinaryEntries = entriesOf(ordinary);
    const auto walk = [](const std::vector<ChatBranch::Entry>& entries) {
        EXPECT_EQ(ChatBranch::latestBranch(entries).size(), entries.size() - 1);
        // The side leaf was pushed last, so size() - 2 is the chain's final entry. Its path runs
        // through the whole chain and leaves out just the side leaf.
        const auto path = ChatBranch::pathToLeaf(entries, *entries[entries.size() - 2].id);
        ASSERT_TRUE(path);
        EXPECT_EQ(path->size(), entries.size() - 1);
    };
    const double ratio = CostRatio::of([&] { walk(floodedEntries); }, [&] { walk(ordinaryEntries); });
    ::testing::Test::RecordProperty("ChatBranch ratio_x1000", static_cast<int>(ratio * 1000));
    EXPECT_LT(ratio, kBound) << "flooded ids against ordinary ones";
}

}  // namespace
}  // namespace vt
