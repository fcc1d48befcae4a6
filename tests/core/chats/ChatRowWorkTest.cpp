// What a conversation's row costs and pays: its content screen costs about a
// plain scan of the text on the texts that cost it most, and the row pays the
// read for the text it screens and writes as it goes, so that a stop or a
// passed ceiling inside one long message ends the read there.

#include "chats/ChatContentScreen.h"
#include "chats/ChatExportReader.h"
#include "chats/ChatIntake.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatReadStopped.h"
#include "chats/ChatRowBuilder.h"
#include "chats/ChatScreenMatcher.h"
#include "support/CostRatio.h"
#include "support/ScreenCostTexts.h"
#include "text/EcmaJson.h"
#include "text/EcmaString.h"
#include "text/MemoryBudget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace vt {
namespace {

using Kind = ChatReadCeiling::Kind;

constexpr size_t kMi = size_t{1} << 20;

// The look-around search this screen replaced took 300 to 560 times a plain
// scan on these texts; the screen reads each character once.
TEST(ChatRowWork, TheScreenCostsAboutAPlainScanOnItsCostliestTexts) {
    size_t sink = 0;
    for (const auto& shape : test::screenCostTexts(kMi)) {
        const double ratio = test::CostRatio::of(
            [&] {
                ChatContentScreen screen;
                screen.addText(shape.text);
                sink += static_cast<size_t>(screen.messages());
            },
            [&] { sink += test::plainScan(shape.text); });
        std::printf("%-22s %.2f x a plain scan\n", shape.name, ratio);
        EXPECT_LT(ratio, 15.0) << shape.name;
    }
    EXPECT_GT(sink, 0u);
}

// The scan pays as it reads, a piece at a time, whether its text comes whole
// or in parts; only the rest is paid at finish. A payer that throws ends the
// scan inside the part that reached it, never later at finish.
TEST(ChatRowWork, TheScreenPaysEachPieceAsItReadsIt) {
    constexpr size_t kPiece = ChatScreenMatcher::kPieceUnits;
    const std::u16string text = test::repeatedTo(u"We checked the parser again after lunch. ", 3 * kPiece + 100);
    const size_t rest = text.size() - 3 * kPiece;
    for (const size_t partUnits : {text.size(), size_t{1000}, size_t{7}}) {
        SCOPED_TRACE(partUnits);
        std::vector<size_t> payments;
        const std::function<void(size_t)> paid = [&](size_t units) { payments.push_back(units); };
        ChatScreenMatcher::Scan scan(&paid);
        for (size_t at = 0; at < text.size(); at += partUnits) scan.add(std::u16string_view(text).substr(at, partUnits));
        EXPECT_EQ(payments, std::vector<size_t>(3, kPiece));
        scan.finish();
        EXPECT_EQ(payments, (std::vector<size_t>{kPiece, kPiece, kPiece, rest}));

        struct Stop {};
        size_t calls = 0;
        const std::function<void(size_t)> stopping = [&](size_t) {
            if (++calls == 2) throw Stop{};
        };
        ChatScreenMatcher::Scan stopped(&stopping);
        size_t read = 0;
        EXPECT_THROW(
            for (; read < text.size(); read += partUnits) stopped.add(std::u16string_view(text).substr(read, partUnits)),
            Stop);
        EXPECT_LT(read, 2 * kPiece);  // the part that completed the second piece
    }
}

// A user text (screened, then written), an assistant's thinking and a tool's
// input (written only), each one long message led by a character that folds
// to ASCII: stopped before the row takes it, the row ends at its first piece.
TEST(ChatRowWork, AStopInsideOneLongMessageEndsTheRowWithinAPiece) {
    const std::u16string text = test::repeatedTo(u"We checked the parser again after lunch. ", 8 * kMi, u"\u212A");
    ChatMessage user;
    user.role = u"user";
    user.content.push_back(ChatContentItem::makeText(text));
    ChatMessage thinking;
    thinking.role = u"assistant";
    thinking.content.push_back(ChatContentItem::makeThinking(text));
    ChatMessage tool;
    tool.role = u"assistant";
    EcmaValue input = EcmaValue::object();
    input.set(u"query", EcmaValue::string(text));
    tool.content.push_back(ChatContentItem::makeToolUse(u"search", input));
    struct Case {
        const char* name;
        const ChatMessage& message;
    };
    const Case cases[] = {{"a user text", user}, {"a thinking text", thinking}, {"a tool's input", tool}};
    ChatConversation conversation;
    conversation.platform = "chatgpt";
    conversation.id = u"c1";
    const auto rowWork = [](const ChatReadCeiling& ceiling) {
        return ceiling.tally()[Kind::ScreenedUnit] + ceiling.tally()[Kind::WrittenUnit];
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatReadCeiling unstopped = ChatReadCeiling::unbounded();
        ChatRowBuilder::Stream whole(conversation, 0, 0, &unstopped);
        whole.add(c.message);
        EXPECT_GE(rowWork(unstopped), text.size());

        std::stop_source stop;
        ChatReadCeiling ceiling = ChatReadCeiling::unbounded();
        ceiling.setStop(stop.get_token());
        ChatRowBuilder::Stream row(conversation, 0, 0, &ceiling);
        stop.request_stop();
        EXPECT_THROW(row.add(c.message), ChatReadStopped);
        EXPECT_LE(rowWork(ceiling), ChatScreenMatcher::kPieceUnits + EcmaJson::kWritePieceUnits);
    }
}

// One DeepSeek conversation whose question is `units` long.
std::string deepSeekExport(size_t units) {
    return R"([{"id":"d1","title":"Long","mapping":{"root":{"id":"root","parent":null,"children":["1"],"message":null},)"
           R"("1":{"id":"1","parent":"root","children":[],"message":{"model":"deepseek-chat",)"
           R"("inserted_at":"2025-02-01T09:00:00.000+08:00","fragments":[{"type":"REQUEST","content":")" +
           std::string(units, 'a') + R"("}]}}}}])";
}

// The row's screen and lines are the read's work: a ceiling that holds the
// parse but not the row makes the file too large, whose row would have read
// before rows paid.
TEST(ChatRowWork, ARowPastTheCeilingMakesItsFileTooLarge) {
    const size_t units = 4 * kMi;
    const ChatFile file{u"conversations.json", {}, deepSeekExport(units)};
    ChatReadCeiling parseOnly;
    MemoryBudget budget(size_t{1} << 32, size_t{1} << 30);
    const ChatConversationSink ignore{[](ChatConversation&&) {}, [](size_t) {}};
    ChatIntake(ChatParserSet::standard()).read({file}, ignore, budget, parseOnly);
    const uint64_t parse = parseOnly.spent();
    const uint64_t row = ChatReadCeiling::cost(Kind::ScreenedUnit, units) + ChatReadCeiling::cost(Kind::WrittenUnit, units);
    ASSERT_GT(row, 1000u);

    struct Case {
        uint64_t cap;
        bool reads;
    };
    for (const Case c : {Case{parse + row / 2, false}, Case{parse + 2 * row, true}}) {
        SCOPED_TRACE(c.cap);
        const ChatRead read = ChatExportReader(ChatParserSet::standard(), ChatReadCeiling(c.cap)).read({file});
        EXPECT_EQ(read.rows ? read.rows->size() : 0, c.reads ? 1u : 0u);
        EXPECT_EQ(read.error.value_or(""), c.reads ? "" : "conversations.json is too large to read.");
    }
}

}  // namespace
}  // namespace vt
