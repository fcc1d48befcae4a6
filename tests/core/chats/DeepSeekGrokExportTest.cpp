// DeepSeek's export and Grok's account data: the shape tests, the branch each
// reader picks from a message tree, DeepSeek's fragment roles and Grok's times.

#include "ParserTestSupport.h"

#include "chats/ChatBranch.h"
#include "chats/DeepSeekExport.h"
#include "chats/GrokExport.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using parsertest::describe;
using parsertest::json;
using parsertest::timestamps;

// A single bare conversation is accepted as well as a list. In a list, each entry must have one of
// the tree forms and at least one must hold a message with fragments. An empty conversation is
// therefore tolerated beside a real one but proves nothing by itself, while an entry with neither
// form, or one that is no object, rejects the whole list.
TEST(DeepSeekExport, RecognisesBothTreeFormsAndSkipsEmptyConversations) {
    struct Case {
        const char* json;
        bool recognised;
    };
    const Case cases[] = {
        {R"([{"mapping":{"1":{"message":{"fragments":[]}}}}])", true},
        {R"({"mapping":{"1":{"message":{"fragments":[]}}}})", true},
        {R"([{"messages":[{"fragments":[]}]}])", true},
        {R"([{"chat_messages":[{"fragments":[]}]}])", true},
        {R"([{"messages":[{"fragments":[]}]},{"messages":[]},{"mapping":{"root":{"message":null}}}])", true},
        {R"([{"messages":[]}])", false},
        {R"([{"mapping":{"root":{"message":null}}}])", false},
        {R"([{"messages":[{"fragments":[]}]},{"title":"neither"}])", false},
        {R"([{"mapping":{"1":{"message":{"content":"x"}}}}])", false},
        {R"([{"messages":[{"fragments":[]}]},3])", false},
        {R"([])", false},
        {R"("text")", false},
    };
    // The JSON is printed on failure because these cases have no names.
    for (const auto& c : cases) EXPECT_EQ(DeepSeekExport::recognises(json(c.json)), c.recognised) << c.json;
}

// Wraps one message in a one-conversation list and describes what was read. `at(0)` throws if the
// parser returns nothing, so the cases that expect no messages also check that the conversation
// itself is kept.
std::vector<std::string> deepSeekMessages(const std::string& message) {
    auto conversations = DeepSeekExport::parse(json(R"([{"messages":[)" + message + "]}]"));
    return describe(conversations.at(0));
}

// A stated role decides first: USER in any case is the user, any other role the assistant. Only
// without a role do the fragments decide, a REQUEST making the message the user's. Fragment types
// are matched in any case too. Unknown types and blank contents are left out, and a message with
// nothing left goes with them.
TEST(DeepSeekExport, FragmentRoles) {
    struct Case {
        const char* name;
        const char* message;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"request without role is the user's", R"({"fragments":[{"type":"REQUEST","content":"hi"}],"model":"m"})",
         {R"(user [{"type":"text","text":"hi"}])"}},
        {"think and response without role", R"({"model":"deepseek-reasoner","fragments":[{"type":"THINK","content":"hmm"},{"type":"SEARCH","results":[]},{"type":"response","content":"ok"}]})",
         {R"(assistant[deepseek-reasoner] [{"type":"thinking","thinking":"hmm"},{"type":"text","text":"ok"}])"}},
        {"thinking spelled out", R"({"role":"ASSISTANT","fragments":[{"type":"Thinking","content":"t"}]})",
         {R"(assistant [{"type":"thinking","thinking":"t"}])"}},
        {"role USER in any case", R"({"role":"user","fragments":[{"type":"RESPONSE","content":"x"}]})",
         {R"(user [{"type":"text","text":"x"}])"}},
        {"a role other than user wins over a request", R"({"role":"SYSTEM","fragments":[{"type":"REQUEST","content":"x"}]})",
         {R"(assistant [{"type":"text","text":"x"}])"}},
        {"only an unknown fragment", R"({"fragments":[{"type":"SEARCH","content":"x"}]})", {}},
        {"blank fragments", R"({"fragments":[{"type":"REQUEST","content":"  "},{"type":"RESPONSE"},"x"]})", {}},
        {"no fragments list", R"({"content":"x","role":"USER"})", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(deepSeekMessages(c.message), c.expected) << c.name;
}

// Builds one `"id":{...}` member of a mapping. `parent` and `children` are pasted in as JSON, so
// the caller writes `null` or the quotes itself; `id`, `text` and `time` are put between quotes
// unescaped and must hold no quote or backslash. An empty `text` gives a null message, as the root
// has, and `time` is then ignored. An empty `time` leaves `inserted_at` out.
std::string dsNode(const std::string& id, const std::string& parent, const std::string& children,
                   const std::string& text, const std::string& time) {
    std::string message = text.empty() ? "null"
                                       : R"({"fragments":[{"type":"RESPONSE","content":")" + text + R"("}])" +
                                             (time.empty() ? "" : R"(,"inserted_at":")" + time + "\"") + "}";
    return "\"" + id + R"(":{"id":")" + id + R"(","parent":)" + parent + R"(,"children":)" + children +
           R"(,"message":)" + message + "}";
}

// Takes the first content item of each message only. `front()` needs every message to have one,
// which holds as long as the parsers drop messages without content.
std::vector<std::string> texts(const ChatConversation& conversation) {
    std::vector<std::string> out;
    for (const auto& m : conversation.messages) out.push_back(parsertest::u8(m.content.front().text));
    return out;
}

// Checks the order in which a branch is chosen: the node the conversation names, if it exists;
// then the newest leaf; and, when a leaf has no time, the last child at each step down from the
// root.
TEST(DeepSeekExport, MappingBranch) {
    // root -> q -> a1 (10:00) and a2 (10:05); a2 is listed before a1.
    auto mapping = [](const std::string& a1Time, const std::string& a2Time) {
        // Listing a2 first keeps the rules apart. With a1 at 10:00 and a2 at 10:05 the newest leaf
        // is a2, but the last child of q is a1, so a reader that merely followed last children
        // would give "first" where "second" is expected. The root's null message adds no text,
        // which is why each path yields two texts and not three.
        return "{" + dsNode("root", "null", R"(["q"])", "", "") + "," +
               dsNode("q", R"("root")", R"(["a2","a1"])", "question", "2025-01-01T09:59:00Z") + "," +
               dsNode("a2", R"("q")", "[]", "second", a2Time) + "," + dsNode("a1", R"("q")", "[]", "first", a1Time) + "}";
    };
    struct Case {
        const char* name;
        std::string conversation;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"newest leaf", R"({"mapping":)" + mapping("2025-01-01T10:00:00Z", "2025-01-01T10:05:00Z") + "}",
         {"question", "second"}},
        {"newest leaf listed last", R"({"mapping":)" + mapping("2025-01-01T10:05:00Z", "2025-01-01T10:00:00Z") + "}",
         {"question", "first"}},
        {"a leaf without time: last child from the root",
         R"({"mapping":)" + mapping("", "2025-01-01T10:05:00Z") + "}", {"question", "first"}},
        {"current node wins", R"({"current_node":"a2","mapping":)" + mapping("2025-01-01T10:05:00Z", "2025-01-01T10:00:00Z") + "}",
         {"question", "second"}},
        {"current message id as the current node",
         R"({"current_message_id":"a2","mapping":)" + mapping("2025-01-01T10:05:00Z", "2025-01-01T10:00:00Z") + "}",
         {"question", "second"}},
        {"current node naming no node",
         R"({"current_node":"zz","mapping":)" + mapping("2025-01-01T10:05:00Z", "2025-01-01T10:00:00Z") + "}",
         {"question", "first"}},
    };
    for (const auto& c : cases) {
        auto conversations = DeepSeekExport::parse(json(c.conversation));
        // Stops the test here rather than index an empty result on the next line.
        ASSERT_EQ(conversations.size(), 1u) << c.name;
        EXPECT_EQ(texts(conversations[0]), c.texts) << c.name;
    }
}

// The same choice of branch for a flat list, whose tree comes from `parent_id`. Messages 2 and 3
// both answer 1, so without a usable current message the newer one, 3, wins. Naming 2 selects
// "old" although 3 is newer, and "9" names no message and so changes nothing. Two messages sharing
// the id "a" make no clean tree, and both are then kept in list order.
TEST(DeepSeekExport, MessageListBranch) {
    const std::string list = R"([
        {"message_id":1,"parent_id":null,"role":"USER","fragments":[{"type":"REQUEST","content":"q"}],"inserted_at":1735725600},
        {"message_id":2,"parent_id":1,"role":"ASSISTANT","fragments":[{"type":"RESPONSE","content":"old"}],"inserted_at":1735725700},
        {"message_id":3,"parent_id":1,"role":"ASSISTANT","fragments":[{"type":"RESPONSE","content":"new"}],"inserted_at":1735725800}])";
    struct Case {
        const char* name;
        std::string conversation;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"newest leaf", R"({"chat_messages":)" + list + "}", {"q", "new"}},
        {"current message", R"({"current_message_id":2,"chat_messages":)" + list + "}", {"q", "old"}},
        {"current message unknown", R"({"current_message_id":"9","chat_messages":)" + list + "}", {"q", "new"}},
        {"not a clean tree: list order",
         R"({"messages":[{"id":"a","fragments":[{"type":"REQUEST","content":"1"}]},{"id":"a","fragments":[{"type":"RESPONSE","content":"2"}]}]})",
         {"1", "2"}},
    };
    for (const auto& c : cases) {
        auto conversations = DeepSeekExport::parse(json(c.conversation));
        ASSERT_EQ(conversations.size(), 1u) << c.name;
        EXPECT_EQ(texts(conversations[0]), c.texts) << c.name;
    }
}

// The first conversation shows that `chat_session` wins over the outer id and title, the second
// that a blank id or title is replaced, the id by one numbered from 1. Times may be text, seconds
// or milliseconds: 1735725600000 is read as milliseconds and gives 10:00, 1735729200 as seconds
// and gives 11:00, an hour later.
TEST(DeepSeekExport, ConversationFields) {
    auto conversations = DeepSeekExport::parse(json(R"([
        {"chat_session":{"id":"s1","title":" Session ","inserted_at":"2025-01-01T10:00:00Z","updated_at":1735729200},
         "id":"c1","title":"outer","messages":[{"fragments":[{"type":"REQUEST","content":"x"}]}]},
        {"id":"","title":" ","created_at":1735725600000,"mapping":{"a":{"message":{"fragments":[{"type":"REQUEST","content":"y"}]}}}}])"));
    ASSERT_EQ(conversations.size(), 2u);
    EXPECT_EQ(conversations[0].id, u"s1");
    EXPECT_EQ(conversations[0].title, u"Session");
    EXPECT_EQ(conversations[0].createdAt, "2025-01-01T10:00:00.000Z");
    EXPECT_EQ(conversations[0].updatedAt, "2025-01-01T11:00:00.000Z");
    EXPECT_EQ(conversations[1].id, u"conversation-2");
    EXPECT_EQ(conversations[1].title, u"Untitled conversation");
    EXPECT_EQ(conversations[1].createdAt, "2025-01-01T10:00:00.000Z");
    EXPECT_EQ(conversations[1].platform, "deepseek");
    EXPECT_EQ(conversations[1].exportedFrom, "deepseek_export");
    EXPECT_EQ(texts(conversations[1]), std::vector<std::string>{"y"});
}

// The results are indices into the entry list, root first. `pathToLeaf` gives nothing when the
// leaf is unknown or the entries are no clean tree, whereas `latestBranch` falls back to all
// entries in list order.
TEST(ChatBranch, PathToLeafAndLatestBranch) {
    using Entry = ChatBranch::Entry;
    // A null `id` or `parent` leaves the field unset: no parent makes an entry a root, and no `at`
    // makes it untimed.
    auto e = [](const char* id, const char* parent, std::optional<double> at = std::nullopt) {
        Entry entry;
        if (id) entry.id = parsertest::u16(id);
        if (parent) entry.parent = parsertest::u16(parent);
        entry.at = at;
        return entry;
    };
    // Indices are r 0, a 1, b 2 and c 3. Only b and c are leaves, so a's time of 5 does not count
    // for the branch that ends in c.
    std::vector<Entry> tree = {e("r", nullptr, 1), e("a", "r", 5), e("b", "r", 5), e("c", "a", 3)};
    EXPECT_EQ(ChatBranch::pathToLeaf(tree, u"c"), (std::vector<size_t>{0, 1, 3}));
    EXPECT_EQ(ChatBranch::pathToLeaf(tree, u"x"), std::nullopt);
    EXPECT_EQ(ChatBranch::latestBranch(tree), (std::vector<size_t>{0, 2}));  // b (5) is newer than c (3)

    std::vector<Entry> ties = {e("r", nullptr, 1), e("a", "r", 5), e("b", "r", 5)};
    EXPECT_EQ(ChatBranch::latestBranch(ties), (std::vector<size_t>{0, 2}));  // the later leaf on equal times

    // The chain from a to r is sound in itself, but the second root s is enough to refuse it.
    std::vector<Entry> twoRoots = {e("r", nullptr, 1), e("s", nullptr, 2), e("a", "r", 3)};
    EXPECT_EQ(ChatBranch::pathToLeaf(twoRoots, u"a"), std::nullopt);
    EXPECT_EQ(ChatBranch::latestBranch(twoRoots), (std::vector<size_t>{0, 1, 2}));

    // Leaving the untimed leaf a out of the comparison would give {0, 2}; instead one untimed leaf
    // makes the times unusable and the whole list stays.
    std::vector<Entry> untimedLeaf = {e("r", nullptr, 1), e("a", "r"), e("b", "r", 3)};
    EXPECT_EQ(ChatBranch::latestBranch(untimedLeaf), (std::vector<size_t>{0, 1, 2}));

    std::vector<Entry> unknownParent = {e("r", nullptr, 1), e("a", "zz", 3), e("b", "r", 2)};
    EXPECT_EQ(ChatBranch::latestBranch(unknownParent), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(ChatBranch::pathToLeaf(unknownParent, u"b"), std::nullopt);  // two entries count as roots

    // One entry without an id spoils the tree for every lookup, even for r, which has its id.
    std::vector<Entry> missingId = {e("r", nullptr, 1), e(nullptr, "r", 2)};
    EXPECT_EQ(ChatBranch::latestBranch(missingId), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(ChatBranch::pathToLeaf(missingId, u"r"), std::nullopt);

    // A cycle beside the one root: the path walk refuses it.
    std::vector<Entry> cycle = {e("r", nullptr), e("a", "b"), e("b", "a")};
    // Counting roots does not catch this, as r is the only one. Following parents from a goes to b
    // and back to a without reaching r, so the walk itself has to notice that it repeats.
    EXPECT_EQ(ChatBranch::pathToLeaf(cycle, u"a"), std::nullopt);
}

// Each entry must have `responses` as a list, though the list may be empty; an empty list of
// conversations is not recognised. The wrapper counts only under the key `conversations`.
TEST(GrokExport, RecognisesWrappedAndBareLists) {
    struct Case {
        const char* json;
        bool recognised;
    };
    const Case cases[] = {
        {R"({"conversations":[{"responses":[]}]})", true},
        {R"([{"conversation":{},"responses":[]}])", true},
        {R"({"conversations":[]})", false},
        {R"({"conversations":[{"responses":{}}]})", false},
        {R"({"conversations":[{"responses":[]},{"title":"x"}]})", false},
        {R"({"chats":[{"responses":[]}]})", false},
        {R"([])", false},
    };
    for (const auto& c : cases) EXPECT_EQ(GrokExport::recognises(json(c.json)), c.recognised) << c.json;
}

// Dates may be wrapped in `$date`, `$numberLong` or both, and numbers may come as text with blanks
// around them. Magnitude tells the unit: 1735725600123 is milliseconds, 1735725600.5 is seconds
// with half a second kept. An offset is converted to UTC, so 10:00 at +01:00 becomes 09:00. Zero,
// negative, out-of-range and unreadable values give no time.
TEST(GrokExport, TimesInEveryForm) {
    struct Case {
        const char* time;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"$date":{"$numberLong":"1735725600123"}})", "2025-01-01T10:00:00.123Z"},
        {R"({"$date":"2025-01-01T10:00:00Z"})", "2025-01-01T10:00:00.000Z"},
        {R"({"$date":1735725600000})", "2025-01-01T10:00:00.000Z"},
        {R"({"$numberLong":"1735725600"})", "2025-01-01T10:00:00.000Z"},
        {R"(1735725600.5)", "2025-01-01T10:00:00.500Z"},
        {R"(" 1735725600 ")", "2025-01-01T10:00:00.000Z"},
        {R"("2025-01-01T10:00:00.250+01:00")", "2025-01-01T09:00:00.250Z"},
        {R"({"$other":1})", "null"},
        {R"(0)", "null"},
        {R"("-5")", "null"},
        {R"(null)", "null"},
        {R"(1e300)", "null"},
        {R"("soon")", "null"},
    };
    for (const auto& c : cases) {
        // The time is pasted in as JSON, so text cases carry their own quotes.
        auto conversations = GrokExport::parse(json(
            std::string(R"({"conversations":[{"responses":[{"response":{"sender":"human","message":"hi","create_time":)") +
            c.time + "}}]}]}"));
        // Comparing with a one-element list also checks that a message whose time cannot be read
        // is kept.
        EXPECT_EQ(timestamps(conversations.at(0)), std::vector<std::string>{c.expected}) << c.time;
    }
}

// In the first conversation the leaf r4 is named although r3 is newer, so the path is r1, r2, r4.
// In the others the responses have no parents and stand without the `response` wrapper. The blank
// x3 has no time either, but it is dropped and does not keep the remaining two from being sorted.
TEST(GrokExport, SendersAndBranches) {
    auto conversations = GrokExport::parse(json(R"({"conversations":[
        {"conversation":{"id":"c1","title":" Chat ","create_time":"2025-01-01T10:00:00Z","modify_time":{"$date":"2025-01-01T11:00:00Z"},"leaf_response_id":"r4"},
         "responses":[
           {"response":{"_id":"r1","sender":"human","message":"q","create_time":"2025-01-01T10:00:00Z"}},
           {"response":{"_id":"r2","parent_response_id":"r1","sender":"system","message":"sys","create_time":"2025-01-01T10:00:01Z"}},
           {"response":{"_id":"r3","parent_response_id":"r1","sender":"Grok","message":"other","model":"grok-3","create_time":"2025-01-01T10:00:09Z"}},
           {"response":{"_id":"r4","parent_response_id":"r2","sender":"ASSISTANT","text":"answer","model":"grok-3","create_time":"2025-01-01T10:00:02Z"}}]},
        {"responses":[
           {"id":"x1","sender":"user","message":"late","create_time":"2025-01-01T12:00:00Z"},
           {"id":"x2","sender":"bot","message":"early","create_time":"2025-01-01T11:00:00Z"},
           {"id":"x3","sender":"ai","message":"  "}]},
        {"responses":[
           {"id":"y1","sender":"user","message":"late","create_time":"2025-01-01T12:00:00Z"},
           {"id":"y2","sender":"model","message":"untimed"}]}]})"));
    ASSERT_EQ(conversations.size(), 3u);
    // The named leaf's path runs through the left-out system response.
    EXPECT_EQ(describe(conversations[0]), (std::vector<std::string>{R"(user [{"type":"text","text":"q"}])",
                                                                    R"(assistant[grok-3] [{"type":"text","text":"answer"}])"}));
    EXPECT_EQ(conversations[0].id, u"c1");
    EXPECT_EQ(conversations[0].title, u"Chat");
    EXPECT_EQ(conversations[0].updatedAt, "2025-01-01T11:00:00.000Z");
    EXPECT_EQ(conversations[0].exportedFrom, "grok_account_data");
    // All timed: time order, whatever the list order.
    EXPECT_EQ(texts(conversations[1]), (std::vector<std::string>{"early", "late"}));
    // This conversation has no `conversation` object at all, so id and title are both filled in.
    EXPECT_EQ(conversations[1].id, u"conversation-2");
    EXPECT_EQ(conversations[1].title, u"Untitled conversation");
    // One untimed message: list order stays.
    EXPECT_EQ(texts(conversations[2]), (std::vector<std::string>{"late", "untimed"}));
}

}  // namespace
}  // namespace vt
