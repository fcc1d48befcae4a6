// The "Upload chats" page's rules without widgets: which parts show, the
// guide, the drop zone's words, the offered links, the conversation search,
// cap, counts, row lines and status, and the confirm step.
#include "chats/ConfirmPresenter.h"
#include "chats/ConversationPresenter.h"
#include "chats/ConversationSearchIndex.h"
#include "chats/UploadChatsPresenter.h"

#include <QLocale>

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace vt {
namespace {

namespace U = UploadChatsPresenter;
namespace C = ConversationPresenter;
namespace F = ConfirmPresenter;

// Builds a row that can be submitted unless a test says otherwise: the default of 4 messages is
// above the limit, while 0 or 1 would make the row too short and dim it.
ChatRow chat(std::string key, std::string title, std::string preview = {}, int64_t messages = 4,
             int64_t toolCalls = 0, std::optional<std::string> updatedAt = std::nullopt,
             std::vector<std::string> flags = {}) {
    ChatRow row;
    row.key = std::move(key);
    row.platform = "chatgpt";
    row.title = std::move(title);
    row.preview = std::move(preview);
    row.stats.messages = messages;
    row.stats.toolCalls = toolCalls;
    row.updatedAt = std::move(updatedAt);
    row.flags = std::move(flags);
    return row;
}

ExportGuide guide(std::string platform, std::string label) {
    ExportGuide g;
    g.platform = std::move(platform);
    g.label = std::move(label);
    g.open = {"Open settings", "https://example.test/settings"};
    return g;
}

class ChatsPresenterTest : public testing::Test {
protected:
    // Dates such as "Mar 4, 2025" depend on the locale, and ICU and Qt hold separate process-wide
    // defaults. Both are pinned so that the expected texts do not change with the machine's
    // settings.
    static void SetUpTestSuite() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

TEST_F(ChatsPresenterTest, WhatThePageShowsFollowsGuidesRowsAndSending) {
    const std::vector<ExportGuide> guides = {guide("claude_chat", "Claude"), guide("chatgpt", "ChatGPT")};
    const std::vector<ExportGuide> none;
    struct Case {
        const char* name;
        const std::vector<ExportGuide>* guides;
        std::string platform;
        bool rows;
        bool sending;
        U::Page page;
    };
    // Sending differs from "rows read" in the second and sixth flags alone. The last case passes
    // the label "ChatGPT" where the key is "chatgpt": platforms are matched exactly, so the page
    // looks the same as with no guides.
    const Case cases[] = {
        {"nothing read", &guides, "chatgpt", false, false, {false, false, true, false, false, true}},
        {"rows read", &guides, "chatgpt", true, false, {true, true, true, true, true, true}},
        {"sending", &guides, "chatgpt", true, true, {true, false, true, true, true, false}},
        {"no guides", &none, "chatgpt", false, false, {false, false, false, false, false, true}},
        {"unknown platform", &guides, "ChatGPT", false, false, {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(U::page({c.guides, c.platform, c.rows, c.sending}), c.page);
    }
    ASSERT_TRUE(U::chosenGuide(guides, "chatgpt"));
    EXPECT_EQ(U::chosenGuide(guides, "chatgpt")->label, "ChatGPT");
    EXPECT_EQ(U::guideHeading(guides[0]), QStringLiteral("Export your conversations from Claude"));
    // The argument counts from zero and the text from one, so index 11 reads "12.".
    EXPECT_EQ(U::stepNumber(0), QStringLiteral("1."));
    EXPECT_EQ(U::stepNumber(11), QStringLiteral("12."));
}

TEST_F(ChatsPresenterTest, OnlyHttpAndHttpsAddressesWithAHostAreOffered) {
    struct Case {
        std::string href;
        bool offered;
    };
    for (const Case& c : {Case{"https://claude.ai/settings", true}, Case{"http://example.com/x", true},
                          Case{"HTTPS://Example.com/a?b=c", true}, Case{"javascript:alert(1)", false},
                          Case{"file:///etc/passwd", false}, Case{"https:///nohost", false}, Case{"", false},
                          Case{"not a url", false}, Case{"ftp://example.com/a.zip", false}}) {
        SCOPED_TRACE(c.href);
        EXPECT_EQ(U::webAddress(c.href).has_value(), c.offered);
    }
    const std::vector<ChatRead::Link> links = {{"conversations.zip", "https://claude.ai/export/1.zip"},
                                               {"evil.zip", "javascript:alert(1)"},
                                               {"second.zip", "https://claude.ai/export/2.zip"}};
    // Refused links drop out and the others keep their order, so the third link held becomes the
    // second one offered.
    const auto offered = U::offeredLinks(links);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], links[0]) << "the address goes out exactly as held";
    EXPECT_EQ(offered[1], links[2]);
}

TEST_F(ChatsPresenterTest, TheDropZoneNamesWhatIsReadOrWasRead) {
    struct Case {
        bool reading;
        std::vector<QString> names;
        U::DropZone zone;
    };
    // While reading, the first name stands for the whole drop; afterwards every name is listed.
    // With no names yet, the reading line falls back to "the export".
    const Case cases[] = {
        {false, {}, {false, {}, "Drop the export here"}},
        {true, {}, {true, "Reading the export…", {}}},
        {true, {"a.zip", "b.json", "c.md"}, {true, "Reading a.zip…", {}}},
        {false, {"a.zip", "b.json", "c.md"}, {false, {}, "a.zip, b.json, c.md"}},
        {false, {"export"}, {false, {}, "export"}},
    };
    for (const Case& c : cases) EXPECT_EQ(U::dropZone(c.reading, c.names), c.zone);
}

TEST_F(ChatsPresenterTest, SearchMatchesTitleOrElsePreviewCaseInsensitivelyWithAccentsSignificant) {
    const std::vector<ChatRow> rows = {
        chat("0", "Résumé tips", "help me"),         // precomposed é
        chat("1", "Plain title", "About the CAFE\u0301 menu"),  // decomposed é in the preview
        chat("2", "Straße names", ""),
        chat("3", "Nothing here", "at all"),
    };
    // One index answers every case below, so a search must leave nothing behind that changes the
    // next one.
    const ConversationSearchIndex index(rows);
    struct Case {
        QString search;
        std::vector<int> rows;
    };
    // "café" needs two steps to match row 1: the preview's E plus combining accent must equal the
    // single é, and capitals must equal small letters. The title is "Plain title", so the hit
    // comes from the preview.
    const Case cases[] = {
        {"", {0, 1, 2, 3}},                 // empty matches everything
        {" ", {0, 1, 2, 3}},                // blanks are a search: every row here has a blank
        {"résumé", {0}},
        {"RÉSUMÉ", {0}},
        {"resume", {}},                     // accents are significant
        {"Re\u0301sume\u0301", {0}},        // decomposed search finds the precomposed title
        {"café", {1}},                      // found only in the preview
        {"STRASSE", {}},                    // no full case folding beyond one character
        {"straße", {2}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        // Results are positions in the vector the index was built from, in its order, not keys.
        EXPECT_EQ(index.search(c.search, C::rowCap).rows, c.rows);
    }
}

TEST_F(ChatsPresenterTest, AtMostFiveHundredRowsAndTheNoteOnlyBeyond) {
    // The counts sit on both sides of the cap of 500: 499 and 500 fit whole, while 501 is the
    // first to be cut and to set the flag for the note.
    for (const size_t count : {size_t{499}, size_t{500}, size_t{501}, size_t{3000}}) {
        std::vector<ChatRow> rows;
        for (size_t i = 0; i < count; ++i) rows.push_back(chat(std::to_string(i), "Conversation " + std::to_string(i)));
        // The index is a temporary that is gone after this line, so the result has to own its
        // positions instead of pointing into the index.
        const auto result = ConversationSearchIndex(rows).search({}, C::rowCap);
        EXPECT_EQ(result.rows.size(), std::min(count, C::rowCap)) << count;
        EXPECT_EQ(result.more, count > C::rowCap) << count;
        // The cut is made at the end of the list, so the first conversation stays first.
        EXPECT_EQ(result.rows.front(), 0);
    }
}

TEST_F(ChatsPresenterTest, HeaderCountsHaveTheirSingularForms) {
    EXPECT_EQ(C::countText(1), QStringLiteral("1 conversation"));
    EXPECT_EQ(C::countText(0), QStringLiteral("0 conversations"));
    EXPECT_EQ(C::countText(3000), QStringLiteral("3000 conversations")) << "no grouping";
    // The limit of 50 is part of the text whatever the selection, even at zero.
    EXPECT_EQ(C::selectedText(0), QStringLiteral("0 selected · up to 50 at a time"));
    EXPECT_EQ(C::selectedText(50), QStringLiteral("50 selected · up to 50 at a time"));
}

TEST_F(ChatsPresenterTest, TheDetailsLineHoldsThePartsThatApply) {
    struct Case {
        const char* name;
        ChatRow row;
        QString details;
    };
    // A part that does not apply leaves no separator behind: zero tool calls and an unreadable
    // date such as "yesterday" simply vanish. The message count stays even at 0. Tool calls have
    // no singular form, hence "1 tool calls". Ten o'clock UTC falls on March 4 in any zone from
    // UTC-10 to UTC+13.
    const Case cases[] = {
        {"one message, no date", chat("a", "t", "", 1, 0), "1 message · too short to submit"},
        {"three messages, one tool call", chat("b", "t", "", 3, 1, "2025-03-04T10:00:00Z"),
         "Mar 4, 2025 · 3 messages · 1 tool calls"},
        {"fractional seconds", chat("c", "t", "", 2, 0, "2025-03-04T10:00:00.123Z"), "Mar 4, 2025 · 2 messages"},
        {"date that is not a date", chat("d", "t", "", 2, 5, "yesterday"), "2 messages · 5 tool calls"},
        {"zero messages", chat("e", "t", "", 0, 0), "0 messages · too short to submit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller passes in the too-short verdict, so the line and the dimming can rest on the
        // same tooShort answer.
        EXPECT_EQ(C::details(c.row, C::tooShort(c.row)), c.details);
    }
}

TEST_F(ChatsPresenterTest, FlagsPreviewDimmingAndStatus) {
    // QString compares null and empty as equal, so this accepts either for a row without flags.
    EXPECT_EQ(C::flagsLine(chat("a", "t")), QString());
    EXPECT_EQ(C::flagsLine(chat("a", "t", "", 4, 0, std::nullopt, {"sexual content", "minors"})),
              QStringLiteral("sexual content · minors · reviewed before any payment"));
    EXPECT_EQ(C::previewLine(chat("a", "t", "How do I")), QStringLiteral("\u201CHow do I\u201D"));
    EXPECT_EQ(C::previewLine(chat("a", "t", "")), QString());

    const ChatSendState sent = ChatSendState::sent();
    const ChatSendState already = ChatSendState::alreadySent();
    const ChatSendState failed = ChatSendState::failed("Too many uploads.");
    const ChatSendState sending = ChatSendState::sending(0.4);
    const ChatRow ok = chat("a", "t", "", 4);
    const ChatRow shortRow = chat("b", "t", "", 1);
    // A null state means that nothing has been sent for the row; its length alone then decides the
    // dimming.
    EXPECT_FALSE(C::dimmed(ok, nullptr));
    EXPECT_TRUE(C::dimmed(shortRow, nullptr));
    EXPECT_TRUE(C::dimmed(ok, &sent));
    EXPECT_TRUE(C::dimmed(ok, &already));
    EXPECT_FALSE(C::dimmed(ok, &failed)) << "a failed row can be ticked again";
    EXPECT_FALSE(C::dimmed(ok, &sending));

    using K = C::Status::Kind;
    EXPECT_EQ(C::status(nullptr).kind, K::none);
    // Progress is carried by the sending state and a reason by the failed one; the other states
    // leave both at their defaults.
    EXPECT_EQ(C::status(&sending), (C::Status{K::sending, 0.4, {}, {}, {}}));
    EXPECT_EQ(C::status(&failed), (C::Status{K::failed, 0, "Not sent", "xmark.octagon", "Too many uploads."}));
    EXPECT_EQ(C::status(&sent), (C::Status{K::sent, 0, "Sent", "checkmark.circle.fill", {}}));
    EXPECT_EQ(C::status(&already), (C::Status{K::alreadySent, 0, "Already submitted", "checkmark.circle", {}}));
}

TEST_F(ChatsPresenterTest, TheConfirmStepWarnsAboutSelectedFlaggedRowsAndGatesSend) {
    const std::vector<ChatRow> rows = {
        chat("a", "t", "", 4, 0, std::nullopt, {"minors"}), chat("b", "t", "", 4, 0, std::nullopt, {"minors"}),
        chat("c", "t"), chat("d", "t"), chat("e", "t", "", 4, 0, std::nullopt, {"sexual content"})};
    EXPECT_EQ(F::flaggedCount(rows, {"c", "d"}), 0) << "unselected flagged rows do not count";
    // No warning is an empty optional rather than an empty text, so the value must be tested
    // before it is read, as the dereference below relies on a count of 1.
    EXPECT_EQ(F::flaggedWarning(0), std::nullopt);
    EXPECT_EQ(F::flaggedCount(rows, {"a", "c"}), 1);
    EXPECT_EQ(*F::flaggedWarning(1),
              QStringLiteral("1 selected conversation is flagged and will get a stricter review after upload; content "
                             "that breaks the content policy isn't paid."));
    // Of the five keys, "a" and "b" are flagged, "c" and "d" are not, and "x" belongs to no row
    // and is ignored: 2.
    EXPECT_EQ(F::flaggedCount(rows, {"a", "b", "c", "d", "x"}), 2);
    EXPECT_TRUE(F::flaggedWarning(2)->startsWith(QStringLiteral("2 selected conversations are flagged")));

    struct Case {
        size_t selected;
        bool reviewed;
        bool sending;
        bool reading;
        F::SendButton button;
    };
    const QString waitForRead = QStringLiteral("Wait until the export has been read, then send.");
    // Sending wins over everything, even an empty selection, and takes the count off the button.
    // Otherwise Send needs a selection, the review and no read under way. The reason for waiting
    // appears only when something is selected, with or without the review, so the last case stays
    // silent.
    const Case cases[] = {
        {0, false, false, false, {"Send", "arrow.up.circle.fill", false, false, {}}},
        {0, true, false, false, {"Send", "arrow.up.circle.fill", false, false, {}}},
        {3, false, false, false, {"Send 3", "arrow.up.circle.fill", false, false, {}}},
        {3, true, false, false, {"Send 3", "arrow.up.circle.fill", false, true, {}}},
        {3, true, true, false, {"Sending…", {}, true, false, {}}},
        {0, true, true, false, {"Sending…", {}, true, false, {}}},
        // A read under way would replace the rows being sent: Send waits and says why.
        {3, true, false, true, {"Send 3", "arrow.up.circle.fill", false, false, waitForRead}},
        {3, false, false, true, {"Send 3", "arrow.up.circle.fill", false, false, waitForRead}},
        {0, true, false, true, {"Send", "arrow.up.circle.fill", false, false, {}}},
    };
    for (const Case& c : cases) EXPECT_EQ(F::sendButton(c.selected, c.reviewed, c.sending, c.reading), c.button);
}

}  // namespace
}  // namespace vt
