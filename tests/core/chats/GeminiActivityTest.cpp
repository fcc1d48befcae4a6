// Google Takeout's My Activity record of Gemini Apps: the JSON and HTML forms,
// their date lines, the HTML-to-text rules and the grouping of prompts into chats.

#include "ParserTestSupport.h"

#include "chats/ActivityDate.h"
#include "chats/ChatByteSource.h"
#include "chats/ChatFormatDetector.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatTooLargeError.h"
#include "chats/GeminiActivityJson.h"
#include "chats/GeminiActivityPage.h"
#include "chats/GeminiPrompts.h"
#include "chats/HtmlText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vt {
namespace {

using parsertest::describe;
using parsertest::json;
using parsertest::u16;
using parsertest::u8;

// Dates without a known zone are local time: this binary runs in a fixed zone
// that is not UTC, so that the difference shows. It is set before the first
// date is computed (the zone is read once).
const bool kFixedZone = [] {
    // The 1 replaces a TZ already set in the environment, so results do not depend on the machine.
    // New York is five hours behind UTC in January, which the local-time rows below count on.
    setenv("TZ", "America/New_York", 1);
    tzset();
    return true;
}();

TEST(ActivityDate, ReadsBothEnglishLayouts) {
    // Ties the test to the initialiser that sets the zone; without it the rows lacking a known
    // zone would follow the machine's own setting.
    ASSERT_TRUE(kFixedZone);
    struct Case {
        const char* line;
        std::optional<std::string> iso;
    };
    // The expected values are the written time less the zone's offset. PST is UTC-8, so 15:04:05
    // becomes 23:04:05; CET is UTC+1, giving 14:04:05; AEST is UTC+10, so 9:00 on 4 July falls on
    // 3 July at 23:00. An unknown zone is read as New York time: 3:04:05 AMT gives 08:04:05. A
    // zone may also touch the PM, and 15:04:05 EST gives 20:04:05. February 2025 has 28 days, so
    // its 30th is 2 March.
    const Case cases[] = {
        {"Jan 5, 2025, 3:04:05\u202fPM PST", "2025-01-05T23:04:05.000Z"},
        {"Jan 5, 2025, 3:04:05 PM PST", "2025-01-05T23:04:05.000Z"},
        {"5 Jan 2025, 15:04:05 CET", "2025-01-05T14:04:05.000Z"},
        {"Jan 5, 2025, 12:10:00 AM", "2025-01-05T05:10:00.000Z"},  // 00:10 in New York
        {"Jan 5, 2025, 12:10:00 PM UTC", "2025-01-05T12:10:00.000Z"},
        {"Jul 4 2025 9:00:00 AEST", std::nullopt},                   // the day needs its comma
        {"Jul 4, 2025 9:00:00 AEST", "2025-07-03T23:00:00.000Z"},    // the year's comma is optional
        {"Jan 5, 2025, 3:04:05 AMT", "2025-01-05T08:04:05.000Z"},    // AMT is a zone, unknown: local
        {"Jan 5, 2025, 3:04:05 PMEST", "2025-01-05T20:04:05.000Z"},
        {"Feb 30, 2025, 1:00:00 PM UTC", "2025-03-02T13:00:00.000Z"},  // rolls over like a Date
        {"Jan 5, 2025, 3:04:05 PM P", std::nullopt},
        {"jan 5, 2025, 3:04:05 PM", std::nullopt},
        {"Foo 5, 2025, 3:04:05 PM", std::nullopt},
        {"Jan 123, 2025, 3:04:05 PM", std::nullopt},
        {"5 janv. 2025, 15:04:05 UTC", std::nullopt},
        {"", std::nullopt},
    };
    // Streams the line itself, since the rows have no names and a failure would not say which one
    // it was.
    for (const auto& c : cases) EXPECT_EQ(ActivityDate::parse(u16(c.line)), c.iso) << c.line;
}

TEST(HtmlText, Rules) {
    struct Case {
        const char* name;
        const char* html;
        const char* text;
    };
    // The less obvious rows: "&amp;lt;" ends as "&lt;", because an ampersand that has just been
    // decoded must not start a second entity. "&AMP;" stays, as entity names are matched by case,
    // while tag names are not. Four breaks shrink to two, leaving at most one blank line. In "1 <
    // 2 and 3 > 2 <>" the stretch "< 2 and 3 >" goes as a tag, leaving two blanks, while the empty
    // "<>" is kept as text.
    const Case cases[] = {
        {"scripts and styles go with their content",
         "a<script>x</script>b<STYLE type=\"t\">y</style>c<script>z</SCRIPT>d", "abcd"},
        {"an unclosed script is only a tag", "a<script>never closed", "anever closed"},
        {"line breaks and paragraphs", "one<br>two<BR/>three< br />four<p>five</p>six", "one\ntwo\nthree\nfourfive\nsix"},
        {"list items", "<ul><li>a</li><li class=\"x\">b</li></ul>", "- a\n- b"},
        {"table cells", "<table><tr><td>a</td> <td>b</td></tr><tr><th>c</th><th>d</th></tr></table>", "a | b\nc | d"},
        {"code", "use <code>ls -l</code> now", "use `ls -l` now"},
        {"preformatted block", "<p>Run:</p><pre class=\"x\"><code>a &lt; b\n<b>c</b></code></pre>after",
         "Run:\n\n```\na < b\nc\n```\nafter"},
        {"entities in three passes", "&#x41;&#66;&amp;lt;&AMP;&nbsp;&quot;&apos;&unknown;&#x1F600;",
         "AB&lt;&AMP; \"'&unknown;\xF0\x9F\x98\x80"},
        {"spaces before breaks and runs of breaks", "a  \t<br><br><br><br>b  ", "a\n\nb"},
        {"placeholder characters from the page are dropped", "a\xEE\x80\x80" "0\xEE\x80\x80z", "a0z"},
        {"a lone '<' opens a tag up to the next '>'", "1 < 2 and 3 > 2 <>", "1  2 <>"},
    };
    for (const auto& c : cases) EXPECT_EQ(u8(HtmlText::toText(u16(c.html))), c.text) << c.name;
}

// 0x10FFFF is the last code point and still decodes, to a surrogate pair in UTF-16; the next
// number up must throw. The twenty nines exceed 64 bits, so a conversion that wrapped around
// instead of failing would show here.
TEST(HtmlText, CodePointBeyondUnicodeFails) {
    EXPECT_THROW(HtmlText::toText(u"&#x110000;"), std::range_error);
    EXPECT_THROW(HtmlText::toText(u"&#99999999999999999999;"), std::range_error);
    EXPECT_EQ(HtmlText::toText(u"&#x10FFFF;"), u"\U0010FFFF");
}

TEST(HtmlText, StaysLinearOnManyUnclosedTags) {
    // Every opening below lacks its closing tag; a pattern that scanned to the
    // end from each one would take hours on this page.
    std::u16string page;
    // The 37 characters hold 7 openings and no '>', so the page is about 1.5 million characters
    // with 280,000 openings.
    for (int i = 0; i < 40000; ++i) page += u"<script <style <pre <li <code </td <x";
    EXPECT_EQ(HtmlText::toText(page), page);  // no tag is ever closed, so nothing goes
    std::u16string cells;
    // Each cell breaks off inside the class attribute of its content div. The heading before it is
    // whole, which is enough to recognise the page, but there is no body to take a prompt from, so
    // the parse ends with nothing.
    for (int i = 0; i < 40000; ++i) cells += u"<div class=\"outer-cell\"><p class=\"mdl-typography--title\">Gemini<div class=\"content-cell ";
    EXPECT_TRUE(GeminiActivityPage::recognises(cells));
    EXPECT_TRUE(GeminiActivityPage::parse(cells).empty());
}

// Builds one activity record. The arguments are pasted in unescaped, so they must already be valid
// inside a JSON string: a newline is passed as "\\n". An empty time is written as an empty string,
// while an empty answer leaves "safeHtmlItem" out.
std::string entry(const std::string& title, const std::string& time, const std::string& answer = "") {
    return R"({"header":"Gemini Apps","title":")" + title + R"(","time":")" + time + R"(")" +
           (answer.empty() ? "" : R"(,"safeHtmlItem":[{"html":")" + answer + R"("}])") + "}";
}

TEST(GeminiActivityJson, RecognisesGeminiAndBardEntries) {
    struct Case {
        const char* json;
        bool recognised;
    };
    // One matching entry is enough, wherever it stands in the list, and a product name counts as
    // well as the header, in any case. The entry must also have a title that is a string, and the
    // top level must be an array: the last row is a good entry without one.
    const Case cases[] = {
        {R"([{"header":"Gemini Apps","title":"Prompted x"}])", true},
        {R"([{"header":"Search","title":"Searched x"},{"header":"x","products":["Other","BARD"],"title":"t"}])", true},
        {R"([{"header":"Search","title":"Searched x","products":["Search"]}])", false},
        {R"([{"header":"Gemini Apps"}])", false},
        {R"([{"header":"Gemini Apps","title":5}])", false},
        {R"([])", false},
        {R"({"header":"Gemini Apps","title":"Prompted x"})", false},
    };
    for (const auto& c : cases) EXPECT_EQ(GeminiActivityJson::recognises(json(c.json)), c.recognised) << c.json;
}

TEST(GeminiActivityJson, GroupsPromptsByTime) {
    // The records are out of time order on purpose, so the grouping has to sort them. Four must
    // vanish: the one that is not a prompt, the one with a blank prompt, the one without a time
    // and the one from Search. The last record has its product only in "products", a lower-case
    // "prompted" and an empty answer, for which its description stands in.
    auto conversations = GeminiActivityJson::parse(json("[" +
        entry("Prompted   third", "2025-01-05T10:55:00Z", "<p>C</p>") + "," +
        entry("Prompted first  question\\nwith lines", "2025-01-05T10:00:00.000Z", "<p>A &amp; B</p>") + "," +
        entry("Prompted second", "2025-01-05T10:20:00Z") + "," +
        entry("Searched for cats", "2025-01-05T10:21:00Z") + "," +
        entry("Prompted    ", "2025-01-05T10:22:00Z") + "," +
        entry("Prompted no time", "") + "," +
        R"({"header":"Search","title":"Prompted not gemini","time":"2025-01-05T10:23:00Z"},)" +
        R"({"products":["Gemini Apps"],"title":"prompted fourth","time":"2025-01-05T11:26:00Z","description":"<b>D</b>","safeHtmlItem":[{"html":""}]})" +
        "]"));
    ASSERT_EQ(conversations.size(), 3u);
    // Blanks after "Prompted" go, but those inside the prompt stay. The second prompt has no
    // answer and adds a user message alone.
    EXPECT_EQ(describe(conversations[0]),
              (std::vector<std::string>{R"(user [{"type":"text","text":"first  question\nwith lines"}])",
                                        R"(assistant [{"type":"text","text":"A & B"}])",
                                        R"(user [{"type":"text","text":"second"}])"}));
    // Unlike the message text, the title has its runs of whitespace, the newline included, folded
    // into single blanks.
    EXPECT_EQ(conversations[0].title, u"first question with lines");
    // The times are those of the group's first and last prompt, written with milliseconds even
    // where the record had none.
    EXPECT_EQ(conversations[0].createdAt, "2025-01-05T10:00:00.000Z");
    EXPECT_EQ(conversations[0].updatedAt, "2025-01-05T10:20:00.000Z");
    // The id comes from the first prompt's time: 1736071200000 ms is 10:00:00 UTC on 5 January
    // 2025.
    EXPECT_EQ(conversations[0].id, GeminiPrompts::conversationId(1736071200000));
    EXPECT_EQ(conversations[0].id, u"gspm140");  // 1736071200 in base 36
    EXPECT_EQ(conversations[0].platform, "gemini");
    EXPECT_EQ(conversations[0].exportedFrom, "gemini_takeout_activity");
    // 10:55 is more than 30 minutes after 10:20, 11:26 more than 30 after 10:55.
    EXPECT_EQ(describe(conversations[1]),
              (std::vector<std::string>{R"(user [{"type":"text","text":"third"}])", R"(assistant [{"type":"text","text":"C"}])"}));
    EXPECT_EQ(describe(conversations[2]),
              (std::vector<std::string>{R"(user [{"type":"text","text":"fourth"}])", R"(assistant [{"type":"text","text":"D"}])"}));
}

TEST(GeminiPrompts, GapAndTitle) {
    // Listed newest first, so the result depends on sorting. The middle record is exactly 30
    // minutes after the oldest, and the "late" one is 30 minutes and 1 millisecond after the
    // middle one, just past the limit.
    std::vector<GeminiPrompts::Record> records = {
        {"2025-01-05T11:00:00.001Z", u"late", u""},
        {"2025-01-05T10:30:00.000Z", u"joins", u"yes"},
        {"2025-01-05T10:00:00.000Z", std::u16string(70, u'x'), u""},
    };
    auto conversations = GeminiPrompts::group(records, "gemini_takeout_activity");
    ASSERT_EQ(conversations.size(), 2u);
    // 70 letters are cut to 60.
    EXPECT_EQ(conversations[0].title, std::u16string(60, u'x'));
    // Two prompts and one answer; an empty answer adds no message.
    EXPECT_EQ(conversations[0].messages.size(), 3u);  // exactly 30 minutes later still joins
    EXPECT_EQ(conversations[1].title, u"late");
    // Milliseconds are rounded down to seconds, not towards zero: -1500 is -1.5 seconds and
    // becomes -2. Likewise 35999 becomes 35, which is "z" in base 36.
    EXPECT_EQ(GeminiPrompts::conversationId(-1500), u"g-2");
    EXPECT_EQ(GeminiPrompts::conversationId(35999), u"gz");
}

// One record as the activity page lays it out: a heading with the product, the body cell, an empty
// right-hand cell and a caption. The caption names the product again and is a content cell too, so
// a reader must take the first content cell for the body. Both arguments go in as raw HTML.
std::string cell(const std::string& product, const std::string& body) {
    return "<div class=\"outer-cell mdl-cell mdl-cell--12-col mdl-shadow--2dp\"><div class=\"mdl-grid\">"
           "<div class=\"header-cell mdl-cell mdl-cell--12-col\"><p class=\"mdl-typography--title\">" + product +
           "<br></p></div><div class=\"content-cell mdl-cell mdl-cell--6-col mdl-typography--body-1\">" + body +
           "</div><div class=\"content-cell mdl-cell mdl-cell--6-col mdl-typography--body-1 mdl-typography--text-right\">"
           "</div><div class=\"content-cell mdl-cell mdl-cell--12-col mdl-typography--caption\"><b>Products:</b><br>"
           "&emsp;" + product + "<br></div></div></div>";
}

std::string page(const std::string& cells) {
    return "<!DOCTYPE html><html><head><style>.x{}</style></head><body><div class=\"mdl-grid\">" + cells +
           "</div></body></html>";
}

TEST(GeminiActivityPage, RecognisesOnlyGeminiActivityPages) {
    EXPECT_TRUE(GeminiActivityPage::recognises(u16(page(cell("Gemini Apps", "Prompted x<br>Jan 5, 2025, 3:04:05 PM UTC")))));
    // The product may follow whitespace and be written in lower case.
    EXPECT_TRUE(GeminiActivityPage::recognises(u16(page(cell("\n  bard", "x")))));
    EXPECT_FALSE(GeminiActivityPage::recognises(u16(page(cell("Search", "Searched x")))));
    // A Gemini heading outside an outer cell is not enough; the same heading inside one is
    // recognised in the test on unclosed tags.
    EXPECT_FALSE(GeminiActivityPage::recognises(u16("<p class=\"mdl-typography--title\">Gemini</p>")));
}

TEST(GeminiActivityPage, ReadsPromptsDatesAndAnswers) {
    // In the first cell the lines before the date are the prompt and those after it the answer.
    // The attachment note, the linked file name under it and the count of generated images are
    // dropped, but a dash line without a link belongs to the prompt. Of the other cells only
    // "second one" counts: the rest belong to Search, have no readable date, do not start with
    // "Prompted" or hold a blank prompt.
    std::string html = page(
        cell("Gemini Apps",
             "Prompted Summarise this&nbsp;report<br>please<br>Attached 1 file.<br>-&nbsp;<a href=\"x\">report.pdf</a><br>"
             "- not a link<br>2 generated images<br>Jan 5, 2025, 3:04:05\u202fPM PST<br>"
             "<p>Here is <b>the</b> summary:</p><pre>x &lt; y</pre><br>Done.") +
        cell("Search", "Searched for cats<br>Jan 5, 2025, 3:05:00 PM PST<br>") +
        cell("Gemini Apps", "Prompted second one<br>Jan 5, 2025, 3:10:00 PM PST") +
        cell("Gemini Apps", "Prompted no date<br>yesterday<br><p>answer</p>") +
        cell("Gemini Apps", "Used Gemini<br>Jan 5, 2025, 3:11:00 PM PST") +
        cell("Gemini Apps", "Prompted   <br>Jan 5, 2025, 3:12:00 PM PST"));
    auto conversations = GeminiActivityPage::parse(u16(html));
    // 3:04:05 and 3:10:00 are under six minutes apart, so both prompts share a conversation.
    ASSERT_EQ(conversations.size(), 1u);
    EXPECT_EQ(describe(conversations[0]),
              (std::vector<std::string>{
                  R"(user [{"type":"text","text":"Summarise this report\nplease\n- not a link"}])",
                  R"(assistant [{"type":"text","text":"Here is the summary:\n\n```\nx < y\n```\n\nDone."}])",
                  R"(user [{"type":"text","text":"second one"}])"}));
    // An answer has no time of its own and takes that of its prompt, hence the repeated first
    // value.
    EXPECT_EQ(parsertest::timestamps(conversations[0]),
              (std::vector<std::string>{"2025-01-05T23:04:05.000Z", "2025-01-05T23:04:05.000Z",
                                        "2025-01-05T23:10:00.000Z"}));
    EXPECT_EQ(conversations[0].exportedFrom, "gemini_takeout_activity_html");
}

TEST(GeminiActivityPage, DateFoundAfterTheAnswerStartAndOtherLanguages) {
    // No date before the first block element: the first date anywhere counts.
    auto conversations = GeminiActivityPage::parse(
        u16(page(cell("Gemini Apps", "Prompted hi<br><div>block</div><br>Jan 5, 2025, 3:04:05 PM UTC<br>tail"))));
    ASSERT_EQ(conversations.size(), 1u);
    // The text of the block stands before the date and therefore joins the prompt; only "tail",
    // after the date, is the answer.
    EXPECT_EQ(describe(conversations[0]),
              (std::vector<std::string>{R"(user [{"type":"text","text":"hi\nblock"}])",
                                        R"(assistant [{"type":"text","text":"tail"}])"}));

    // A German date line is not understood, and a prompt without a date cannot be placed in time,
    // so the whole record is left out.
    EXPECT_TRUE(GeminiActivityPage::parse(
                    u16(page(cell("Gemini Apps", "Prompted hallo<br>5. Jan. 2025, 15:04:05 MEZ<br><p>antwort</p>"))))
                    .empty());
}

TEST(GeminiActivityPage, BreakNameFollowsTheBracketAtOnce) {
    // "< br>" is text: the body below has no break, so no date line of its own.
    EXPECT_TRUE(GeminiActivityPage::parse(u16(page(cell("Gemini Apps", "Prompted hi< br>Jan 5, 2025, 3:04:05 PM UTC"))))
                    .empty());
    // Blanks are allowed after the name, and the slash is optional.
    for (const char* split : {"<br>", "<BR >", "<br/>", "<br \t/>"}) {
        // The date can be found only if the split counts as a break; otherwise it stays part of
        // the prompt's line and the result is empty, as with "< br>" above.
        auto conversations = GeminiActivityPage::parse(
            u16(page(cell("Gemini Apps", std::string("Prompted hi") + split + "Jan 5, 2025, 3:04:05 PM UTC"))));
        ASSERT_EQ(conversations.size(), 1u) << split;
        EXPECT_EQ(describe(conversations[0]), (std::vector<std::string>{R"(user [{"type":"text","text":"hi"}])"}))
            << split;
    }
}

// The activity records kept while a large export is read count against the
// budget proper: many small records must not live on the text allowance that
// is meant for one long message. Long answers still draw on it.
TEST(GeminiActivityJson, ManyTinyRecordsCountAgainstTheBudgetProper) {
    // Writes `count` prompts within a single hour. Adding 10 after the remainder keeps minutes and
    // seconds between 10 and 59, always two digits: i = 125 gives minute 12 and second 35. Times
    // may repeat and are not in order.
    const auto records = [](int count, const std::string& answer) {
        std::string text = "[";
        for (int i = 0; i < count; ++i) {
            text += std::string(i ? "," : "") + R"({"header":"Gemini Apps","title":"Prompted hi","time":"2025-03-01T12:)" +
                    std::to_string(10 + i / 60 % 50) + ":" + std::to_string(10 + i % 50) + R"(.000Z")" +
                    (answer.empty() ? "" : R"(,"safeHtmlItem":[{"html":")" + answer + R"("}])") + "}";
        }
        return text + "]";
    };
    const ChatFormatDetector detector(ChatParserSet::standard());
    // Reads through the detector's streaming path, which charges the budget as it goes. The first
    // callback receives a finished conversation and the second takes back n already counted, so
    // the result is the net number.
    const auto read = [&](const std::string& text, MemoryBudget& budget) {
        size_t conversations = 0;
        detector.detectSource(u"MyActivity.json", *ChatByteSource::ofBytes(text), budget,
                              {[&](ChatConversation&&) { ++conversations; }, [&](size_t n) { conversations -= n; }});
        return conversations;
    };

    // 100,000 prompts of two letters keep some 20 MB of small values.
    const std::string tiny = records(100000, "");
    // The first figure is the budget proper, 8 MiB, and the second the text allowance, 256 MiB.
    // The small values would fit the allowance many times over, so the read can fail only if they
    // are not charged to it.
    MemoryBudget budget(8 << 20, 256 << 20);
    EXPECT_THROW(read(tiny, budget), ChatTooLargeError);
    // A read that throws must give back all it had charged, or the next read with the same budget
    // would start short.
    EXPECT_EQ(budget.held(), 0u);

    // 2,000 prompts with answers of 8,000 letters keep 32 MB of text, which the allowance holds.
    const std::string answered = records(2000, std::string(8000, 'a'));
    MemoryBudget allowance(8 << 20, 256 << 20);
    EXPECT_GT(read(answered, allowance), 0u);
    // The same text with no allowance must fail, which shows that the allowance carried the read
    // above and not the 8 MiB.
    MemoryBudget none(8 << 20);
    EXPECT_THROW(read(answered, none), ChatTooLargeError);
}

}  // namespace
}  // namespace vt
