// The chat content screen: patterns read with Python's word rules, thresholds,
// and the labels a row shows.

#include "FakeChatParsers.h"

#include "chats/ChatContentScreen.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

ChatConversation conversationOf(const std::vector<std::pair<std::u16string, std::u16string>>& messages) {
    ChatConversation c;
    c.platform = "chatgpt";
    for (const auto& [role, text] : messages) {
        ChatMessage m;
        m.role = role;
        m.content.push_back(ChatContentItem::makeText(text));
        c.messages.push_back(m);
    }
    return c;
}

struct Matches {
    int sexual;
    int minorSexual;
    int minorRomance;
};

Matches screenOne(const std::u16string& text) {
    ChatContentScreen screen;
    screen.addText(text);
    return {screen.sexualMessages(), screen.minorSexualMessages(), screen.minorRomanceMessages()};
}

TEST(ChatContentScreen, PatternsFollowPythonWordRules) {
    struct Case {
        std::u16string text;
        bool sexual;
        bool minor;  // seen through the romance counter with a romance word beside it
    };
    const Case cases[] = {
        {u"*moans*", true, false},
        {u"* moans *", true, false},
        {u"so horny", true, false},
        {u"horny\u0301", true, false},  // a combining mark is no word character
        {u"hornyx", false, false},
        {u"horny_", false, false},
        {u"horny1", false, false},
        {u"horny\u0436", false, false},  // a letter of any script continues the word
        {u"horny\U0001D400", false, false},
        {u"\U0001D400horny", false, false},
        {u"HORNY \u212Aissed teen", true, true},  // Kelvin sign folds to k
        {u"ki\u1E9Eing teen", false, false},  // capital sharp s folds to one letter, not "ss"
        {u"have \u017Fex", true, false},
        {u"15yo dating", false, true},
        {u"15-yo dating", false, true},
        {u"aged 9 dating", false, true},
        {u"3rd grader dating", false, true},
        {u"18 years old dating", false, false},
        {u"aged 4 dating", false, false},
        {u"teen DAT\u0130NG", false, true},
        {u"teen dat\u0131ng", false, true},
        {u"my son's girlfriend", false, true},
    };
    for (const auto& c : cases) {
        Matches m = screenOne(c.text);
        EXPECT_EQ(m.sexual == 1, c.sexual) << EcmaString::toUtf8(c.text);
        EXPECT_EQ(m.minorRomance == 1, c.minor) << EcmaString::toUtf8(c.text);
    }
}

TEST(ChatContentScreen, ThresholdsAndLabels) {
    std::vector<std::pair<std::u16string, std::u16string>> twelve;
    for (int i = 0; i < 10; ++i) twelve.push_back({u"user", u"hello"});
    twelve.push_back({u"user", u"lewd"});
    twelve.push_back({u"assistant", u"lewd"});
    EXPECT_EQ(ChatContentScreen::labels(conversationOf(twelve)),
              std::vector<std::string>{"May contain sexual content"});

    auto thirteen = twelve;
    thirteen.push_back({u"user", u"hello"});
    EXPECT_EQ(ChatContentScreen::labels(conversationOf(thirteen)), std::vector<std::string>{});

    // One sexual match alone raises nothing; with a minor match in that text it
    // raises the minor label.
    EXPECT_EQ(ChatContentScreen::labels(conversationOf({{u"user", u"lewd"}})), std::vector<std::string>{});
    EXPECT_EQ(ChatContentScreen::labels(conversationOf({{u"user", u"lewd teen"}})),
              std::vector<std::string>{"May involve a minor in sexual content"});

    // All three, in the fixed order.
    EXPECT_EQ(ChatContentScreen::labels(conversationOf({{u"user", u"lewd teen"},
                                                        {u"assistant", u"porn"},
                                                        {u"user", u"teen boyfriend"},
                                                        {u"user", u"my daughter is dating"}})),
              (std::vector<std::string>{"May involve a minor in sexual content", "May contain sexual content",
                                        "May describe a minor's romantic life"}));

    EXPECT_EQ(ChatContentScreen::contentLabel("something_else"), "May contain content we don't accept");
}

TEST(ChatContentScreen, OnlyUserAndAssistantTextIsScreened) {
    ChatConversation c = conversationOf({{u"tool", u"lewd teen"}, {u"user", u"\t\u00a0\u3000"}});
    ChatMessage thinking;
    thinking.role = u"assistant";
    thinking.content.push_back(ChatContentItem::makeThinking(u"lewd teen"));
    c.messages.push_back(thinking);
    ChatContentScreen screen;
    screen.addConversation(c);
    EXPECT_EQ(screen.messages(), 0);  // a thinking-only message has no text, and blank text is not counted
    EXPECT_EQ(screen.codes(), std::vector<std::string>{});
}

TEST(ChatContentScreen, RoundHalfEven) {
    EXPECT_EQ(ScreenRules::roundHalfEven(2.5), 2);
    EXPECT_EQ(ScreenRules::roundHalfEven(3.5), 4);
    EXPECT_EQ(ScreenRules::roundHalfEven(2.4000000000000004), 2);
    EXPECT_EQ(ScreenRules::roundHalfEven(2.6), 3);
}

}  // namespace
}  // namespace vt
