/*
 * Checks three rules for reading one JSON record: its event type, whether it has the Cursor shape,
 * and the text of a content value. Each test is a table of JSON texts with the expected answers. A
 * text goes through parse, and the view it gives is handed to a static SessionReader function. The
 * views borrow from one reader per thread, so a row must be finished with before the next one is
 * parsed.
 */
#include "sessions/SessionReader.h"
#include "text/JsonReader.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// A view of the text's value, valid until the next call on this thread.
JsonView parse(std::string_view text) {
    // The reader has to outlive the call, because the returned view still reads from it.
    thread_local JsonReader reader;
    const JsonView value = reader.view(text);
    EXPECT_TRUE(value) << text;
    return value;
}

TEST(SessionRecordRules, EventTypeIsTheStringTypeOrMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"user"})", "user"},
        {R"({"type":7})", "(missing)"},
        {R"({"type":null})", "(missing)"},
        {R"({"type":["user"]})", "(missing)"},
        {R"({"role":"user"})", "(missing)"},
        {R"({"type":""})", ""},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(SessionReader::eventType(parse(json)), expected) << json;
    }
}

TEST(SessionRecordRules, CursorShapeNeedsNoTypeAUserOrAssistantRoleAndAMessageObject) {
    // What counts is that the type key is absent, not that its value is empty: a null type already
    // rules the record out.
    const std::pair<const char*, bool> cases[] = {
        {R"({"role":"user","message":{}})", true},
        {R"({"role":"assistant","message":{"content":"x"}})", true},
        {R"({"type":null,"role":"user","message":{}})", false},
        {R"({"role":"system","message":{}})", false},
        {R"({"role":"user","message":"hi"})", false},
        {R"({"role":"user"})", false},
        {R"({"message":{"role":"user"}})", false},
        {R"({"type":"user","role":"user","message":{}})", false},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(SessionReader::isCursorRecord(parse(json)), expected) << json;
    }
}

TEST(SessionRecordRules, ContentTextJoinsStringsAndTextMembersWithLineFeeds) {
    // Elements without a string text add nothing, not even a line feed, but empty strings count as
    // parts: "", "x", "" gives "\nx\n".
    const std::pair<const char*, const char*> cases[] = {
        {R"({"c":["a",{"text":"b"},{"type":"tool_use","input":{}},5]})", "a\nb"},
        {R"({"c":[{"type":"image","text":"alt"},{"type":"thinking","thinking":"t"}]})", "alt"},
        {R"({"c":[{"text":5},{"text":null},[],true]})", ""},
        {R"({"c":{"text":"object"}})", ""},
        {R"({"c":12})", ""},
        {R"({"c":""})", ""},
        {R"({"c":"as is \n kept "})", "as is \n kept "},
        {R"({"c":["", "x", ""]})", "\nx\n"},
    };
    for (const auto& [json, expected] : cases) {
        const JsonView record = parse(json);
        EXPECT_EQ(SessionReader::contentText(record.find("c")), expected) << json;
    }
    EXPECT_EQ(SessionReader::contentText(JsonView()), "");
}

}  // namespace
}  // namespace vt
