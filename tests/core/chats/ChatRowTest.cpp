// Rows built from small hand-made exports, field by field and byte for byte.

#include "FakeChatParsers.h"

#include "chats/ChatExportReader.h"
#include "chats/ChatJsonLines.h"
#include "chats/ChatRowBuilder.h"

#include "text/EcmaString.h"

#include <gtest/gtest.h>

#include <random>

namespace vt {
namespace {

using testing::fakeExport;
using testing::fakeParsers;
using testing::textFile;

// Takes one or more conversation objects as comma-separated JSON text and returns their rows in
// the reader's order.
std::vector<ChatRow> rowsOf(const std::string& platform, const std::string& conversations) {
    ChatRead read = ChatExportReader(fakeParsers()).read({textFile("conversations.json", fakeExport(platform, conversations))});
    // ASSERT can't be used in a function that returns a value, so a failed read is recorded here
    // and an empty list returned. Callers check the row count before they touch a row.
    EXPECT_TRUE(read.ok) << read.error.value_or("");
    return read.rows.value_or(std::vector<ChatRow>{});
}

TEST(ChatRow, HandMadeConversationGivesEveryFieldExactly) {
    auto rows = rowsOf("chatgpt", R"({"id":"a1b2-c3d4-e5f6","title":"Hello, World!",
        "created":"2024-05-01T10:00:00Z","updated":"2024-05-02T11:30:00.5+02:00",
        "messages":[
          {"role":"assistant","text":"Welcome","model":"gpt-4o","time":"2024-05-01T10:00:01Z"},
          {"role":"user","texts":["  Hi\tthere\n", "é\u2028you "],"time":"2024-05-01"},
          {"role":"assistant","texts":["Sure"],"tool":{"b":1,"a":[true,null],"1":"x"}},
          {"role":"user","text":"again"}]})");
    ASSERT_EQ(rows.size(), 1u);
    const ChatRow& row = rows.front();
    EXPECT_EQ(row.key, "0:a1b2-c3d4-e5f6");
    EXPECT_EQ(row.platform, "chatgpt");
    EXPECT_EQ(row.title, "Hello, World!");
    // Comes from the first user message, not from the assistant's "Welcome" before it. Its two
    // texts are joined by a space, then the tab, the line feed and U+2028 each become a space and
    // the ends are trimmed.
    EXPECT_EQ(row.preview, "Hi there \xC3\xA9 you");
    // 11:30:00.5 at +02:00 is 09:30:00.500 in UTC; times are written with exactly three decimals.
    EXPECT_EQ(row.updatedAt, "2024-05-02T09:30:00.500Z");
    // The last figure is the length of the text items in UTF-16 units: Welcome 7, the two user
    // texts 11 and 6, Sure 4, again 5, so 33. Tool, thinking and attachment text isn't counted.
    EXPECT_EQ(row.stats, (ChatRow::Stats{4, 2, 1, 7 + 11 + 6 + 4 + 5}));
    EXPECT_EQ(row.flags, std::vector<std::string>{});
    // The hyphens are dropped from the id and its first eight characters kept: a1b2-c3d4-e5f6
    // gives a1b2c3d4.
    EXPECT_EQ(row.filename, "chatgpt-hello-world-a1b2c3d4.jsonl");
    // The tool input follows ECMAScript property order: the integer-like key "1" comes first, then
    // b and a as inserted. A bare date becomes midnight UTC, a missing time is written as null,
    // and U+2028 stays as raw bytes, not an escape.
    EXPECT_EQ(row.jsonl,
              "{\"type\":\"vt_conversation\",\"format\":\"vellumtide.chat.v1\",\"platform\":\"chatgpt\","
              "\"conversation_id\":\"a1b2-c3d4-e5f6\",\"title\":\"Hello, World!\",\"created_at\":\"2024-05-01T10:00:00.000Z\","
              "\"updated_at\":\"2024-05-02T09:30:00.500Z\",\"exported_from\":\"fake_export\"}\n"
              "{\"type\":\"vt_message\",\"timestamp\":\"2024-05-01T10:00:01.000Z\",\"message\":{\"role\":\"assistant\","
              "\"model\":\"gpt-4o\",\"content\":[{\"type\":\"text\",\"text\":\"Welcome\"}]}}\n"
              "{\"type\":\"vt_message\",\"timestamp\":\"2024-05-01T00:00:00.000Z\",\"message\":{\"role\":\"user\","
              "\"content\":[{\"type\":\"text\",\"text\":\"  Hi\\tthere\\n\"},{\"type\":\"text\",\"text\":\"\xC3\xA9\xE2\x80\xA8you \"}]}}\n"
              "{\"type\":\"vt_message\",\"timestamp\":null,\"message\":{\"role\":\"assistant\",\"content\":["
              "{\"type\":\"text\",\"text\":\"Sure\"},"
              "{\"type\":\"tool_use\",\"name\":\"search\",\"input\":{\"1\":\"x\",\"b\":1,\"a\":[true,null]}},"
              "{\"type\":\"tool_result\",\"name\":\"search\",\"content\":\"done\",\"is_error\":true},"
              "{\"type\":\"thinking\",\"thinking\":\"hmm\"},"
              "{\"type\":\"attachment\",\"name\":\"a.pdf\",\"text\":\"pdf text\"},"
              "{\"type\":\"attachment\",\"name\":\"b.png\"}]}}\n"
              "{\"type\":\"vt_message\",\"timestamp\":null,\"message\":{\"role\":\"user\",\"content\":["
              "{\"type\":\"text\",\"text\":\"again\"}]}}\n");
}

// Built message by message, without an expected size, the lines are written
// in pieces and joined: the row is the one built from the whole conversation,
// also when the lines fill several pieces.
TEST(ChatRow, RowBuiltMessageByMessageIsTheWholeConversationsRow) {
    ChatConversation conversation;
    conversation.platform = "claude_chat";
    conversation.id = u"c-1";
    conversation.title = u"Pieces";
    conversation.updatedAt = "2024-05-02T10:00:00.000Z";
    conversation.exportedFrom = "claude_markdown";
    // Enough messages of nearly 1 MiB to fill two pieces. The three extra ones make up for each
    // message being i units shorter than that.
    const size_t messages = 2 * ChatRowBuilder::Stream::kJsonlPieceBytes / (1 << 20) + 3;
    for (size_t i = 0; i < messages; ++i) {
        ChatMessage m;
        m.role = i % 2 ? u"assistant" : u"user";
        // Length and letter change with i, so a message that is lost, repeated or out of order at
        // the join of two pieces changes the result.
        m.content.push_back(ChatContentItem::makeText(std::u16string((1 << 20) - i, static_cast<char16_t>(u'a' + i % 26))));
        if (i % 10 == 5) m.content.push_back(ChatContentItem::makeText(u"an erotic story"));  // raises a flag
        conversation.messages.push_back(std::move(m));
    }
    const ChatRow whole = ChatRowBuilder::build(conversation, 7);
    // Guards the test itself: with less text than this, the streamed build might never go past its
    // second piece.
    ASSERT_GT(whole.jsonl.size(), 2 * ChatRowBuilder::Stream::kJsonlPieceBytes);

    // The stream gets the conversation's own fields at construction and its messages through
    // add(), in order. finish() then gives the row, and the index 7 must match the one passed to
    // build().
    ChatConversation head = conversation;
    head.messages.clear();
    ChatRowBuilder::Stream stream(head, 7);
    for (const auto& m : conversation.messages) stream.add(m);
    const ChatRow streamed = stream.finish();
    EXPECT_EQ(streamed.key, whole.key);
    EXPECT_EQ(streamed.preview, whole.preview);
    EXPECT_EQ(streamed.stats, whole.stats);
    EXPECT_EQ(streamed.flags, std::vector<std::string>{"May contain sexual content"});
    EXPECT_EQ(streamed.flags, whole.flags);
    // Compared as a bool, because EXPECT_EQ would print megabytes of text on a mismatch.
    EXPECT_TRUE(streamed.jsonl == whole.jsonl);
    EXPECT_TRUE(streamed == whole);

    // A short conversation is one piece, kept without the piece's room.
    ChatConversation short_ = conversation;
    short_.messages.resize(2);
    ChatRowBuilder::Stream one(head, 0);
    for (const auto& m : short_.messages) one.add(m);
    const ChatRow oneRow = one.finish();
    EXPECT_TRUE(oneRow == ChatRowBuilder::build(short_, 0));
    // Checks the capacity, not the size: a list of many short chats would otherwise hold a full
    // piece's allocation for every row.
    EXPECT_LT(oneRow.jsonl.capacity(), ChatRowBuilder::Stream::kJsonlPieceBytes);
}

// An absent time keeps its key with the value null, while an absent model leaves out the key
// altogether.
TEST(ChatRow, NoTimesWriteNullAndNoModelWritesNoKey) {
    auto rows = rowsOf("grok", R"({"id":"x","title":"T","messages":[{"role":"user","text":"q"}]})");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].updatedAt);
    EXPECT_EQ(rows[0].jsonl,
              "{\"type\":\"vt_conversation\",\"format\":\"vellumtide.chat.v1\",\"platform\":\"grok\",\"conversation_id\":\"x\","
              "\"title\":\"T\",\"created_at\":null,\"updated_at\":null,\"exported_from\":\"fake_export\"}\n"
              "{\"type\":\"vt_message\",\"timestamp\":null,\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"text\",\"text\":\"q\"}]}}\n");
}

TEST(ChatRow, PreviewCutsAtSeventyUnits) {
    std::string hundred(100, 'a');
    std::string spaced = std::string(69, 'b') + "   tail";  // white space collapses; unit 70 is a space
    std::string exact(70, 'c');
    struct Case {
        std::string text;
        std::string preview;
    };
    // The limit counts units before the ellipsis is added. 100 letters become 70 plus the
    // ellipsis, exactly 70 stay whole, and in the spaced case the cut leaves a space at the end
    // that is trimmed, so 69 letters remain. White space alone gives an empty preview without an
    // ellipsis.
    std::vector<Case> cases = {
        {hundred, std::string(70, 'a') + "\xE2\x80\xA6"},
        {spaced, std::string(69, 'b') + "\xE2\x80\xA6"},
        {exact, exact},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        auto rows = rowsOf("chatgpt", R"({"id":"p","title":"t","messages":[{"role":"assistant","text":"first"},{"role":"user","text":")" +
                                          c.text + R"("}]})");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].preview, c.preview) << c.text;
    }
}

// The preview is built only as far as it needs; it must equal the whole rule:
// the text items joined by a space, white-space runs made one space, trimmed,
// then cut. Random messages of several items, runs of every kind of white
// space and lengths around the cut.
TEST(ChatRow, PreviewEqualsTheWholeRuleOnAnyMessage) {
    const std::vector<std::u16string> pieces = {u"a", u"bc", u" ", u"\t", u"\n", u"\u3000", u"\u00a0", u"\ufeff",
                                                u"\U0001F600", u"   ", u"word", u"\u2028"};
    // The fixed seed makes every run on the same standard library use the same messages, so the
    // round number printed on a failure is enough to repeat it.
    std::mt19937 random(70);
    for (int i = 0; i < 3000; ++i) {
        ChatMessage message;
        message.role = u"user";
        const int items = std::uniform_int_distribution<int>(1, 3)(random);
        for (int k = 0; k < items; ++k) {
            std::u16string text;
            const int count = std::uniform_int_distribution<int>(0, 60)(random);
            for (int p = 0; p < count; ++p) text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
            // In every third round the second item, if there is one, is thinking. It must add
            // neither its text nor a separating space to the preview.
            message.content.push_back(k == 1 && i % 3 == 0 ? ChatContentItem::makeThinking(text) : ChatContentItem::makeText(text));
        }
        std::u16string joined;
        bool first = true;
        for (const auto& item : message.content) {
            if (item.type != ChatContentItem::Type::Text) continue;
            // The separator depends on whether a text item came before, not on whether joined is
            // empty, so an empty text still counts as an item.
            if (!first) joined += u' ';
            first = false;
            joined += item.text;
        }
        const std::u16string text(EcmaString::trim(EcmaString::collapseWhiteSpace(joined)));
        // Trimming comes before the length check, so outer white space can't cause a cut. After a
        // cut just the end needs trimming again.
        const std::u16string expected =
            text.size() <= ChatRowBuilder::kPreviewUnits
                ? text
                : std::u16string(EcmaString::trimEnd(EcmaString::head(text, ChatRowBuilder::kPreviewUnits))) + u"\u2026";
        ChatConversation conversation;
        conversation.messages.push_back(message);
        ASSERT_EQ(ChatRowBuilder::preview(conversation), expected) << i;
    }
}

TEST(ChatRow, CutThroughASurrogatePairKeepsTheRowAndEscapesTheHalf) {
    // 69 letters then an emoji: the cut at 70 units leaves its high surrogate.
    std::string text = std::string(69, 'a') + "\xF0\x9F\x98\x80" + "zz";
    auto rows = rowsOf("chatgpt", R"({"id":"s","title":"\ud83d","messages":[{"role":"user","text":")" + text + R"("}]})");
    ASSERT_EQ(rows.size(), 1u);
    // ED A0 BD is the surrogate D83D encoded by itself in three bytes. That isn't valid UTF-8, but
    // the half is kept and not replaced by U+FFFD.
    EXPECT_EQ(rows[0].preview, std::string(69, 'a') + "\xED\xA0\xBD" + "\xE2\x80\xA6");
    EXPECT_EQ(rows[0].title, "\xED\xA0\xBD");
    EXPECT_NE(rows[0].jsonl.find("\"title\":\"\\ud83d\""), std::string::npos) << rows[0].jsonl;
    EXPECT_EQ(rows[0].filename, "chatgpt-conversation-s.jsonl");
}

TEST(ChatRow, FileNamesFromTitlesAndIds) {
    struct Case {
        std::string title;
        std::string id;
        std::string filename;
    };
    std::vector<Case> cases = {
        {"Hello, World!", "a1b2-c3d4-e5f6", "chatgpt-hello-world-a1b2c3d4.jsonl"},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "x", "chatgpt-conversation-x.jsonl"},
        {"--Trim me--", "", "chatgpt-trim-me.jsonl"},
        {"\xC4\xB0stanbul \xE2\x84\xAA", "__", "chatgpt-i-stanbul-k.jsonl"},  // full lower-case mapping
        {std::string(59, 'a') + " b", "ID", "chatgpt-" + std::string(59, 'a') + "--ID.jsonl"},  // cut after "-"
    };
    for (const auto& c : cases) {
        ChatConversation conversation;
        conversation.platform = "chatgpt";
        conversation.title = EcmaString::fromUtf8(c.title);
        conversation.id = EcmaString::fromUtf8(c.id);
        EXPECT_EQ(ChatRowBuilder::filename(conversation), c.filename) << c.title;
    }
}

TEST(ChatRow, RowsSortNewestFirstAndKeepFoundOrderOnTies) {
    auto rows = rowsOf("deepseek",
                       R"({"id":"undated","messages":[{"text":"a"}]},)"
                       R"({"id":"old","updated":"2023-01-01T00:00:00Z","messages":[{"text":"a"}]},)"
                       R"({"id":"tieA","updated":"2024-01-01T00:00:00Z","messages":[{"text":"a"}]},)"
                       R"({"id":"tieB","updated":"2024-01-01T00:00:00Z","messages":[{"text":"a"}]},)"
                       R"({"id":"new","updated":"2025-01-01T00:00:00Z","messages":[{"text":"a"}]})");
    std::vector<std::string> keys;
    for (const auto& r : rows) keys.push_back(r.key);
    // The number in each key is the position in the export, given before sorting. So 2 before 3
    // shows that equal dates keep their order, and the undated conversation goes last although it
    // was found first.
    EXPECT_EQ(keys, (std::vector<std::string>{"4:new", "2:tieA", "3:tieB", "1:old", "0:undated"}));
}

}  // namespace
}  // namespace vt
