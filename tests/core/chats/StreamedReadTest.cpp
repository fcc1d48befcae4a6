// A large export's JSON array is read element by element, its conversations
// handed on as they are made. That must read every file exactly as parsing the
// whole tree does: the same conversations, or the same failure, whichever form
// leads at first or wins at the end.

#include "ParserTestSupport.h"
#include "TestZip.h"

#include "chats/ChatExportReader.h"
#include "chats/ChatFormatDetector.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadError.h"
#include "chats/ClaudeLinksError.h"
#include "support/RealFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace vt {
namespace {

namespace fs = std::filesystem;
using parsertest::u16;

const fs::path kReal = test::realFixtures();

struct Outcome {
    std::vector<ChatConversation> conversations;
    std::string error;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

template <typename Read>
Outcome outcomeOf(Read&& read) {
    Outcome outcome;
    try {
        outcome.conversations = read();
    } catch (const ClaudeLinksError& e) {
        outcome.error = "links: " + EcmaString::toUtf8(e.message());
    } catch (const ChatReadError& e) {
        outcome.error = EcmaString::toUtf8(e.message());
    } catch (const std::exception& e) {
        outcome.error = std::string("unexpected: ") + e.what();
    }
    return outcome;
}

// Reads through the sink, counting what was streamed and withdrawn.
struct Recorded {
    Outcome outcome;
    size_t taken = 0;
    size_t withdrawn = 0;
};

Recorded readStreamed(const ChatFormatDetector& detector, const std::string& name, const std::string& bytes) {
    Recorded recorded;
    std::vector<ChatConversation> kept;
    ChatConversationSink sink{[&](ChatConversation&& c) {
                                  ++recorded.taken;
                                  kept.push_back(std::move(c));
                              },
                              [&](size_t n) {
                                  recorded.withdrawn += n;
                                  kept.resize(kept.size() - n);
                              }};
    recorded.outcome = outcomeOf([&] {
        detector.detectUtf8(u16(name), bytes, sink);
        return std::move(kept);
    });
    return recorded;
}

Outcome readWhole(const ChatFormatDetector& detector, const std::string& name, const std::string& bytes) {
    return outcomeOf([&] { return detector.detect(u16(name), EcmaString::fromUtf8(bytes)); });
}

std::vector<fs::path> realJsonFiles() {
    std::vector<fs::path> files;
    for (const char* folder : {"chatgpt", "claude_export", "grok"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kReal / folder)) {
            if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(StreamedRead, RealExportsReadAsTheirWholeTree) {
    VT_REQUIRE_REAL_FIXTURES();
    const ChatFormatDetector detector(ChatParserSet::standard());
    size_t streamed = 0;
    for (const auto& path : realJsonFiles()) {
        const std::string bytes = parsertest::readFile(path.string());
        const Recorded recorded = readStreamed(detector, "conversations.json", bytes);
        const Outcome whole = readWhole(detector, "conversations.json", bytes);
        EXPECT_EQ(recorded.outcome, whole) << path;
        EXPECT_FALSE(whole.conversations.empty()) << path;
        streamed += recorded.taken > 0 && recorded.withdrawn == 0;
    }
    EXPECT_GE(streamed, 4u);
}

// Elements of every form (taken from the real samples and from the shapes
// of the forms that have none), and odd ones, in seeded random arrays, some
// of them broken.
TEST(StreamedRead, MixedAndBrokenArraysReadAsTheWholeTree) {
    VT_REQUIRE_REAL_FIXTURES();
    std::vector<std::string> elements = {
        R"({"id":"d1","title":"Sorting","mapping":{"root":{"id":"root","parent":null,"children":["1"],"message":null},
            "1":{"id":"1","parent":"root","children":[],"message":{"model":"deepseek-chat","inserted_at":"2025-02-01T09:00:00.000+08:00",
            "fragments":[{"type":"REQUEST","content":"How do I sort a list?"}]}}}})",
        R"({"id":"d2","title":"","mapping":{"root":{"id":"root","parent":null,"children":[],"message":null}}})",
        R"({"header":"Gemini Apps","title":"Prompted Plan a picnic","time":"2025-03-01T12:00:00.000Z","products":["Gemini Apps"]})",
        R"({"conversation":{"id":"g1","title":"Hi"},"responses":[]})",
        R"({"mapping":{},"title":"Empty"})",
        R"({"chat_messages":[],"uuid":"c1","name":"Nothing"})",
        R"({"mapping":"not an object"})",
        R"({"header":"Search","title":"Searched for cats","time":"2025-03-01T12:01:00.000Z"})",
        R"({"title":"Prompted Tell me &amp; more","time":"2025-03-01T12:40:00.000Z","products":["Bard"],"safeHtmlItem":[{"html":"<p>x &lt; y</p>"},{"html":""}]})",
        R"({"header":"Gemini Apps","title":"Prompted bad answer","time":"2025-03-01T13:00:00.000Z","description":"&#x110000;"})",
        R"({"header":"Gemini Apps","title":"Prompted no time"})",
        "1", "null", "[]", "{}", "\"text\"",
    };
    for (const auto& path : realJsonFiles()) {
        std::optional<EcmaValue> value = EcmaJson::parse(u16(parsertest::readFile(path.string())));
        ASSERT_TRUE(value) << path;
        if (!value->isArray()) continue;
        for (const auto& element : value->asArray()) elements.push_back(EcmaJson::stringify(element));
    }

    const ChatFormatDetector detector(ChatParserSet::standard());
    // A form earlier in the order takes the lead after some elements were
    // already read as another's: the reading starts over.
    for (const std::string& text : {"[" + elements[1] + "," + elements[0] + "]",
                                    "[" + elements[4] + "," + elements[1] + "," + elements[2] + "]"}) {
        const Recorded recorded = readStreamed(detector, "conversations.json", text);
        EXPECT_EQ(recorded.outcome, readWhole(detector, "conversations.json", text)) << text;
        EXPECT_GT(recorded.withdrawn, 0u) << text;
    }

    std::mt19937 random(20261216);
    auto pick = [&](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
    size_t handedOver = 0, withdrawn = 0, failed = 0;
    for (int i = 0; i < 600; ++i) {
        std::string text = "[";
        const size_t count = pick(4);
        // Mostly one form, so that streaming gets going before a stranger comes.
        const size_t main = pick(elements.size());
        for (size_t k = 0; k < count; ++k) {
            text += (k ? "," : "") + elements[pick(4) == 0 ? pick(elements.size()) : main];
        }
        text += "]";
        switch (pick(8)) {
            case 0: text.resize(text.size() - 1 - pick(std::min<size_t>(text.size() - 1, 40))); break;
            case 1: text += " x"; break;
            case 2: text = " \n" + text + "\t"; break;
            default: break;
        }
        const Recorded recorded = readStreamed(detector, "conversations.json", text);
        const Outcome whole = readWhole(detector, "conversations.json", text);
        ASSERT_EQ(recorded.outcome, whole) << text;
        handedOver += recorded.taken > recorded.withdrawn;
        withdrawn += recorded.withdrawn > 0;
        failed += !whole.error.empty();
    }
    // Every road was taken: read, started over, and failed.
    EXPECT_GT(handedOver, 100u);
    EXPECT_GT(withdrawn, 10u);
    EXPECT_GT(failed, 50u);
}

// An export that wraps its list in an object (Grok's account data) is read
// element by element too, and must read as its whole tree: with other
// members around the list, a repeated list, a stranger in the list, a list
// that is no array, or members that another form recognises first.
TEST(StreamedRead, WrappedListsReadAsTheWholeTree) {
    const std::vector<std::string> conversations = {
        R"({"conversation":{"id":"g1","title":"Hi","modify_time":"2025-01-02T00:00:00Z"},"responses":[{"response":{"_id":"r1","sender":"human","message":"hello","create_time":"2025-01-01T00:00:00Z"}},{"response":{"_id":"r2","parent_response_id":"r1","sender":"Grok","message":"hi there"}}]})",
        R"({"conversation":{"id":"g2","title":"Empty"},"responses":[]})",
        R"({"id":"g3","responses":[{"sender":"user","text":"bare entry"}]})",
        R"({"title":"no responses"})",
    };
    const std::vector<std::string> others = {
        R"("projects":[])", R"("tasks":[{"x":1}])",
        R"("mapping":{"1":{"parent":null,"message":{"fragments":[{"type":"REQUEST","content":"deepseek"}]}}})",
        R"("conversations":"not a list")", R"("conversations":[])",
        R"("data_files":[{"export_url":"https://claude.ai/x","category":"conversations","filename":"a.zip"}])",
    };
    const ChatFormatDetector detector(ChatParserSet::standard());
    std::mt19937 random(20261217);
    auto pick = [&](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
    size_t streamed = 0, withdrawn = 0;
    for (int i = 0; i < 400; ++i) {
        std::string list = "[";
        const size_t count = pick(5);
        for (size_t k = 0; k < count; ++k) list += (k ? "," : "") + conversations[pick(8) == 0 ? 3 : pick(3)];
        list += "]";
        std::vector<std::string> members = {"\"conversations\":" + list};
        for (size_t k = pick(3); k > 0; --k) members.insert(members.begin() + static_cast<std::ptrdiff_t>(pick(members.size() + 1)), others[pick(others.size())]);
        std::string text = "{";
        for (size_t k = 0; k < members.size(); ++k) text += (k ? "," : "") + members[k];
        text += "}";
        if (pick(10) == 0) text.resize(text.size() - 1);
        const Recorded recorded = readStreamed(detector, "prod-grok-backend.json", text);
        ASSERT_EQ(recorded.outcome, readWhole(detector, "prod-grok-backend.json", text)) << text;
        streamed += recorded.taken > recorded.withdrawn;
        withdrawn += recorded.withdrawn > 0;
    }
    EXPECT_GT(streamed, 100u);
    EXPECT_GT(withdrawn, 10u);
}

// A source in memory that counts how often it is opened and how many bytes
// its readers pull.
class CountingSource final : public ChatByteSource {
public:
    explicit CountingSource(std::string bytes) : bytes_(std::move(bytes)) {}
    EcmaJson::Reader open() const override {
        ++opens;
        return [this, at = size_t{0}](char* buffer, size_t size) mutable {
            const size_t n = std::min(size, bytes_.size() - at);
            std::memcpy(buffer, bytes_.data() + at, n);
            at += n;
            pulled += n;
            return n;
        };
    }
    std::optional<uint64_t> size() const override { return bytes_.size(); }
    mutable size_t opens = 0;
    mutable size_t pulled = 0;

private:
    std::string bytes_;
};

// Telling a file's form takes no pass of its own, and every shape an export
// holds is then read in one pass over its bytes, with what reading the whole
// tree gives: conversations, files of other kinds beside them, and white space
// around them however long.
TEST(StreamedRead, EachShapeOfAnExportIsReadInOnePass) {
    const std::string conversation =
        R"({"title":"One","create_time":1700000000,"update_time":1700000001,"conversation_id":"c1","current_node":"a",)"
        R"("mapping":{"q":{"message":{"author":{"role":"user"},"content":{"content_type":"text","parts":["Hi"]}},)"
        R"("parent":null,"children":["a"]},"a":{"message":{"author":{"role":"assistant"},"content":{"content_type":)"
        R"("text","parts":["Hello"]}},"parent":"q","children":[]}}})";
    const std::string comparison = R"({"id":"m1","input":{"messages":[{"text":"which is better?"}]},"output":[{"score":1}]})";
    const std::string grok =
        R"({"conversations":[{"conversation":{"id":"g1","title":"Hi"},"responses":[{"response":{"_id":"r1",)"
        R"("sender":"human","message":"hello","create_time":"2025-01-01T00:00:00Z"}}]}],"projects":[]})";
    const std::string space(100000, ' ');
    struct Case {
        const char* name;
        std::string bytes;
        size_t conversations;
    };
    const Case cases[] = {
        {"conversations.json", "[" + conversation + "," + conversation + "]", 2},
        {"conversations.json", space + "\n[" + conversation + "]" + space, 1},
        {"model_comparisons.json", "[" + comparison + "," + comparison + "]", 0},
        {"empty.json", space + "[]" + space, 0},
        {"user.json", space + R"({"id":"u1","email":"a@example.com"})", 0},
        {"prod-grok-backend.json", grok, 1},
        {"chat.md", "# Conversation: Hi\n\n---\n**Sender:** Human\n\nHello\n" + space, 1},
        {"MyActivity.html", "<html><body>" + space + "</body></html>", 0},
        {"notes.json", space + "null", 0},
    };
    const ChatFormatDetector detector(ChatParserSet::standard());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.bytes.size()) + " bytes");
        const CountingSource source(c.bytes);
        std::vector<ChatConversation> kept;
        const ChatConversationSink sink{[&](ChatConversation&& one) { kept.push_back(std::move(one)); },
                                        [&](size_t n) { kept.resize(kept.size() - n); }};
        MemoryBudget budget;
        const Outcome streamed = outcomeOf([&] {
            detector.detectSource(u16(c.name), source, budget, sink);
            return std::move(kept);
        });
        EXPECT_EQ(streamed, readWhole(detector, c.name, c.bytes));
        EXPECT_EQ(streamed.conversations.size(), c.conversations);
        EXPECT_EQ(source.opens, 1u);
        EXPECT_EQ(source.pulled, c.bytes.size());
    }
}

// Rows are made as the conversations stream in; those taken back when the
// reading starts over leave no row, number or count behind.
TEST(StreamedRead, RowsOfAWithdrawnStreamLeaveNoTrace) {
    const std::string empty = R"({"id":"d2","title":"","mapping":{"root":{"id":"root","parent":null,"children":[],"message":null}}})";
    const std::string full = R"({"id":"d1","title":"Sorting","mapping":{"root":{"id":"root","parent":null,"children":["1"],"message":null},
        "1":{"id":"1","parent":"root","children":[],"message":{"inserted_at":"2025-02-01T09:00:00.000+08:00",
        "fragments":[{"type":"REQUEST","content":"How do I sort a list?"}]}}}})";
    const std::string other = R"([{"id":"x","title":"Before","mapping":{"root":{"id":"root","parent":null,"children":["1"],"message":null},
        "1":{"id":"1","parent":"root","children":[],"message":{"fragments":[{"type":"REQUEST","content":"Hi"}]}}}}])";
    // The first entry streams through; the second starts as ChatGPT's form
    // (its first element has a mapping) until DeepSeek's takes the lead.
    const std::string zip = testing::makeZip({{"a/conversations.json", other}, {"b/conversations.json", "[" + empty + "," + full + "]"}});
    const ChatRead read = ChatExportReader().read({ChatFile{u"deepseek_data.zip", {}, zip, {}}});
    ASSERT_TRUE(read.ok) << read.error.value_or("");
    ASSERT_EQ(read.rows->size(), 2u);
    EXPECT_EQ(read.rows->at(0).key, "0:x");  // undated rows keep their found order
    EXPECT_EQ(read.rows->at(1).key, "1:d1");
    EXPECT_EQ(read.rows->at(1).platform, "deepseek");
    EXPECT_EQ(read.note, "Left out 1 conversation with no messages.");
}

}  // namespace
}  // namespace vt
