// ChatGPT's conversations JSON: the shape test, the active branch of the
// mapping tree, and how each kind of message becomes content items.

#include "ParserTestSupport.h"

#include "chats/ChatGptExport.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using parsertest::describe;
using parsertest::json;

TEST(ChatGptExport, RecognisesOnlyListsOfConversationsWithMappings) {
    struct Case {
        const char* json;
        bool recognised;
    };
    // The value must be a list with at least one element, and every element must be an object
    // whose mapping is itself an object. One bad element, such as the 3 or the mapping that is a
    // list, rejects the whole file. An empty mapping is enough to pass.
    const Case cases[] = {
        {R"([{"mapping":{}}])", true},
        {R"([{"mapping":{"a":{}},"title":"x"},{"mapping":{}}])", true},
        {R"([])", false},
        {R"({"mapping":{}})", false},
        {R"([{"mapping":{}},{"mapping":[]}])", false},
        {R"([{"mapping":null}])", false},
        {R"([{"mapping":{}}, 3])", false},
        {R"([{"chat_messages":[]}])", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatGptExport::recognises(json(c.json)), c.recognised) << c.json;
}

// Writes one entry of the mapping. Parent, children and message are pasted in as raw JSON, so a
// parent id has to bring its own quotes while null goes without.
std::string node(const std::string& id, const std::string& parent, const std::string& children,
                 const std::string& message) {
    return "\"" + id + "\":{\"id\":\"" + id + "\",\"parent\":" + parent + ",\"children\":" + children +
           ",\"message\":" + message + "}";
}

// A time of 0 stands for no time and is written as null. The text goes in unescaped, so it must
// not contain quotes, backslashes or line breaks.
std::string textMessage(const std::string& role, const std::string& text, double time = 0) {
    return R"({"author":{"role":")" + role + R"("},"create_time":)" + (time ? std::to_string(time) : "null") +
           R"(,"content":{"content_type":"text","parts":[")" + text + R"("]}})";
}

// root -> u1 -> a1 (older answer) and a2 (newer answer), a2 -> u2.
std::string branchingMapping() {
    // There are two leaves, a1 with time 200 and u2 with time 160. By time a1 is therefore the
    // newest leaf, although the branch through a2 is longer. The root has no message, so it adds
    // nothing to the expected texts.
    return "{" + node("root", "null", R"(["u1"])", "null") + "," +
           node("u1", R"("root")", R"(["a1","a2"])", textMessage("user", "question", 100)) + "," +
           node("a1", R"("u1")", "[]", textMessage("assistant", "first answer", 200)) + "," +
           node("a2", R"("u1")", R"(["u2"])", textMessage("assistant", "second answer", 150)) + "," +
           node("u2", R"("a2")", "[]", textMessage("user", "follow-up", 160)) + "}";
}

// Takes just the first content item of each message, so it suits conversations where every message
// has at least one item and that item is text.
std::vector<std::string> texts(const ChatConversation& conversation) {
    std::vector<std::string> out;
    for (const auto& m : conversation.messages) out.push_back(parsertest::u8(m.content.front().text));
    return out;
}

TEST(ChatGptExport, FollowsTheActiveBranch) {
    struct Case {
        const char* name;
        std::string currentNode;
        std::vector<std::string> texts;
    };
    // The branch is found by walking from a leaf up through the parents. From u2 that gives u2,
    // a2, u1, read in reverse as question, second answer, follow-up. An absent, empty or unknown
    // current node falls back to the newest leaf, a1, because 200 is later than 160.
    const Case cases[] = {
        {"current node named", R"("current_node":"u2",)", {"question", "second answer", "follow-up"}},
        {"current node on the other branch", R"("current_node":"a1",)", {"question", "first answer"}},
        {"no current node: newest leaf", "", {"question", "first answer"}},
        {"current node naming no node: newest leaf", R"("current_node":"gone",)", {"question", "first answer"}},
        {"empty current node: newest leaf", R"("current_node":"",)", {"question", "first answer"}},
    };
    for (const auto& c : cases) {
        // The fragment for the current node brings its own trailing comma, so an empty string
        // leaves valid JSON behind.
        auto conversations = ChatGptExport::parse(json("[{" + c.currentNode + "\"mapping\":" + branchingMapping() + "}]"));
        ASSERT_EQ(conversations.size(), 1u);
        EXPECT_EQ(texts(conversations[0]), c.texts) << c.name;
    }
}

TEST(ChatGptExport, NewestLeafTiesGoToTheLaterKeyAndArrayIndexKeysComeFirst) {
    // Equal times: the later key in ECMAScript property order wins, and keys that
    // are array indexes ("7", "10") sort before the others, in numeric order.
    std::string mapping = "{" + node("b", "null", "[]", textMessage("user", "b", 5)) + "," +
                          node("10", "null", "[]", textMessage("user", "ten", 5)) + "," +
                          node("7", "null", "[]", textMessage("user", "seven", 5)) + "}";
    auto conversations = ChatGptExport::parse(json("[{\"mapping\":" + mapping + "}]"));
    // The keys are visited as 7, 10, b, whatever order the text has them in. With equal times the
    // last one visited wins, which is b. Going by the order in the text would have picked "seven".
    EXPECT_EQ(texts(conversations[0]), std::vector<std::string>{"b"});

    // Here the order of visit is 10, then b, but ten has time 6 against 5. The time decides first
    // and the order only settles ties, so the earlier key wins.
    std::string numericLast = "{" + node("b", "null", "[]", textMessage("user", "b", 5)) + "," +
                              node("10", "null", "[]", textMessage("user", "ten", 6)) + "}";
    conversations = ChatGptExport::parse(json("[{\"mapping\":" + numericLast + "}]"));
    EXPECT_EQ(texts(conversations[0]), std::vector<std::string>{"ten"});
}

TEST(ChatGptExport, ParentCycleStopsAtTheFirstRepeatedNode) {
    // Each node names the other as its parent. Starting at x, the walk takes x, then y, then meets
    // x again and stops. Reversed, that gives y before x, each once. Without a check for nodes
    // already seen, the walk would never end.
    std::string mapping = "{" + node("x", R"("y")", "[]", textMessage("user", "x")) + "," +
                          node("y", R"("x")", R"(["x"])", textMessage("assistant", "y")) + "}";
    auto conversations = ChatGptExport::parse(json("[{\"current_node\":\"x\",\"mapping\":" + mapping + "}]"));
    EXPECT_EQ(texts(conversations[0]), (std::vector<std::string>{"y", "x"}));
}

// Wraps a single message in the smallest conversation that can hold it, with its one node also the
// current node, and returns one description per message. An empty result means the message was
// dropped entirely.
std::vector<std::string> messagesOf(const std::string& message) {
    auto conversations = ChatGptExport::parse(
        json(R"([{"current_node":"n","mapping":{"n":{"parent":null,"children":[],"message":)" + message + "}}}]"));
    return describe(conversations.at(0));
}

TEST(ChatGptExport, ConvertsEachKindOfMessage) {
    struct Case {
        const char* name;
        const char* message;
        std::vector<std::string> expected;
    };
    // Parts are joined by line breaks: "a", the object's "b" and the empty string give "a\nb\n",
    // while the object without text and the number 7 are skipped. In thoughts, summary and content
    // are joined by one line break and thoughts by a blank line. The input of a call must be an
    // object, so a JSON list or plain text is wrapped under "text". A tool without a name is
    // called "tool". For a user's image, named attachments take the place of the generic "image".
    const Case cases[] = {
        {"hidden system node", R"({"author":{"role":"system"},"content":{"content_type":"text","parts":["sys"]}})", {}},
        {"visually hidden user text",
         R"({"author":{"role":"user"},"metadata":{"is_visually_hidden_from_conversation":true},"content":{"content_type":"text","parts":["x"]}})",
         {}},
        {"hidden flag that is falsy",
         R"({"author":{"role":"user"},"metadata":{"is_visually_hidden_from_conversation":0},"content":{"content_type":"text","parts":["x"]}})",
         {R"(user [{"type":"text","text":"x"}])"}},
        {"user context", R"({"author":{"role":"user"},"content":{"content_type":"user_editable_context","parts":["x"]}})", {}},
        {"reasoning recap", R"({"author":{"role":"assistant"},"content":{"content_type":"reasoning_recap","content":"r"}})", {}},
        {"model context", R"({"author":{"role":"assistant"},"content":{"content_type":"model_editable_context","parts":["x"]}})", {}},
        {"parts: texts and objects with text, joined by lines",
         R"({"author":{"role":"assistant"},"metadata":{"model_slug":"gpt-4o"},"content":{"content_type":"multimodal_text","parts":["a",{"text":"b"},{"x":1},"",7]}})",
         {"assistant[gpt-4o] [{\"type\":\"text\",\"text\":\"a\\nb\\n\"}]"}},
        {"blank text is no item", R"({"author":{"role":"assistant"},"content":{"content_type":"text","parts":["  \n"]}})", {}},
        {"text kept untrimmed", R"({"author":{"role":"user"},"content":{"content_type":"text","parts":[" hi "]}})",
         {R"(user [{"type":"text","text":" hi "}])"}},
        {"no parts: the text field", R"({"author":{"role":"user"},"content":{"content_type":"text","text":"t"}})",
         {R"(user [{"type":"text","text":"t"}])"}},
        {"code", R"({"author":{"role":"assistant"},"content":{"content_type":"code","text":"print 1","parts":["no"]}})",
         {R"(assistant [{"type":"text","text":"print 1"}])"}},
        {"thoughts", R"({"author":{"role":"assistant"},"content":{"content_type":"thoughts","thoughts":[{"summary":"S","content":"C"},{"summary":""},"x",{"content":"D"}]}})",
         {R"(assistant [{"type":"thinking","thinking":"S\nC\n\nD"}])"}},
        {"thoughts all empty", R"({"author":{"role":"assistant"},"content":{"content_type":"thoughts","thoughts":[{"summary":""},{}]}})", {}},
        {"tool output", R"({"author":{"role":"tool","name":"python"},"content":{"content_type":"execution_output","text":"42"}})",
         {R"(tool [{"type":"tool_result","name":"python","content":"42"}])"}},
        {"tool image", R"({"author":{"role":"tool"},"content":{"content_type":"multimodal_text","parts":[{"content_type":"image_asset_pointer"}]}})",
         {R"(tool [{"type":"tool_result","name":"tool","content":"[image]"}])"}},
        {"tool error", R"({"author":{"role":"tool","name":"web"},"content":{"content_type":"system_error","text":"boom"}})",
         {R"(tool [{"type":"tool_result","name":"web","content":"boom","is_error":true}])"}},
        {"tool with nothing", R"({"author":{"role":"tool"},"content":{"content_type":"text","parts":[]}})", {}},
        {"browsing display", R"({"author":{"role":"tool","name":"browser"},"content":{"content_type":"tether_browsing_display","result":"R","summary":""}})",
         {R"(tool [{"type":"tool_result","name":"browser","content":"R"}])"}},
        {"quote", R"({"author":{"role":"tool","name":"browser"},"content":{"content_type":"tether_quote","title":"T","url":"U","text":"X"}})",
         {R"(tool [{"type":"tool_result","name":"browser","content":"T\nU\nX"}])"}},
        {"call with JSON object", R"({"author":{"role":"assistant"},"recipient":"browser","content":{"content_type":"code","text":"{\"q\":1}"}})",
         {R"(assistant [{"type":"tool_use","name":"browser","input":{"q":1}}])"}},
        {"call with JSON list", R"({"author":{"role":"assistant"},"recipient":"python","content":{"content_type":"code","text":"[1]"}})",
         {R"(assistant [{"type":"tool_use","name":"python","input":{"text":"[1]"}}])"}},
        {"call with plain text", R"({"author":{"role":"assistant"},"recipient":"python","content":{"content_type":"code","text":"x = 1"}})",
         {R"(assistant [{"type":"tool_use","name":"python","input":{"text":"x = 1"}}])"}},
        {"recipient all is a normal answer", R"({"author":{"role":"assistant"},"recipient":"all","content":{"content_type":"text","parts":["hi"]}})",
         {R"(assistant [{"type":"text","text":"hi"}])"}},
        {"user attachments by name",
         R"({"author":{"role":"user"},"metadata":{"attachments":[{"name":"a.pdf"},{"id":1},{"name":"b.png"}]},"content":{"content_type":"multimodal_text","parts":["see",{"content_type":"image_asset_pointer"}]}})",
         {R"(user [{"type":"text","text":"see"},{"type":"attachment","name":"a.pdf"},{"type":"attachment","name":"b.png"}])"}},
        {"user image without text",
         R"({"author":{"role":"user"},"content":{"content_type":"multimodal_text","parts":["",{"content_type":"image_asset_pointer"}]}})",
         {R"(user [{"type":"attachment","name":"image"}])"}},
        {"assistant images are no attachments",
         R"({"author":{"role":"assistant"},"content":{"content_type":"multimodal_text","parts":[{"content_type":"image_asset_pointer"}]}})",
         {}},
        {"author missing", R"({"content":{"content_type":"text","parts":["x"]}})", {}},
    };
    // The descriptions hold role, model and items in one string, so a change in any of them shows
    // up as a mismatch for the named case.
    for (const auto& c : cases) EXPECT_EQ(messagesOf(c.message), c.expected) << c.name;
}

TEST(ChatGptExport, ConversationFields) {
    // Three conversations that fall back step by step: the first has its own id and title, the
    // second has both blank, and the third has nothing but a mapping.
    auto conversations = ChatGptExport::parse(json(R"([
        {"conversation_id":"c-1","id":"i-1","title":"  Plans  ","create_time":1700000000.1234,"update_time":0,"mapping":{}},
        {"conversation_id":"","id":"i-2","title":" \n","create_time":"1700000000","mapping":{}},
        {"mapping":{}}])"));
    ASSERT_EQ(conversations.size(), 3u);
    EXPECT_EQ(conversations[0].id, u"c-1");
    EXPECT_EQ(conversations[0].title, u"Plans");
    // Times are seconds since 1970 with a fraction. Only milliseconds are kept, so .1234 becomes
    // .123.
    EXPECT_EQ(conversations[0].createdAt, "2023-11-14T22:13:20.123Z");
    // An update time of 0 is read as no time, not as the start of 1970.
    EXPECT_EQ(conversations[0].updatedAt, std::nullopt);
    EXPECT_EQ(conversations[0].platform, "chatgpt");
    EXPECT_EQ(conversations[0].exportedFrom, "chatgpt_conversations_json");
    // An empty conversation_id counts as missing, so the plain id is used instead.
    EXPECT_EQ(conversations[1].id, u"i-2");
    // The title is trimmed before it is tested, so one made of a space and a line break counts as
    // empty and gets the default.
    EXPECT_EQ(conversations[1].title, u"Untitled conversation");
    EXPECT_EQ(conversations[1].createdAt, std::nullopt);  // a text is no number of seconds
    // With neither id present, one is made from the conversation's position in the list, counted
    // from 1: the third becomes conversation-3.
    EXPECT_EQ(conversations[2].id, u"conversation-3");
}

TEST(ChatGptExport, TimeBeyondTheDateRangeFailsTheFile) {
    // 1e300 seconds lies far beyond the roughly 8.64e15 milliseconds an ECMAScript date can hold.
    // The parser throws instead of leaving the date empty, so one such value costs the whole file.
    // An absent or zero time, by contrast, just gives no date.
    EXPECT_ANY_THROW(ChatGptExport::parse(json(R"([{"create_time":1e300,"mapping":{}}])")));
}

}  // namespace
}  // namespace vt
