/*
 * Groups single timed prompts into chats and offers the text helpers that go with them. The group
 * method sorts the records by time, cuts the list where the gap grows too long, and hands each run
 * to conversation, which moves the texts out of the records into messages. A chat takes its id and
 * created time from its first record and its updated time from its last, so the sort has to come
 * first.
 */
#include "chats/GeminiPrompts.h"

#include "chats/ChatFields.h"
#include "chats/ChatTime.h"
#include "text/EcmaString.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

constexpr size_t kTitleUnits = 60;

ChatMessage message(const char16_t* role, const std::string& at, std::u16string text) {
    ChatMessage m;
    m.role = role;
    m.timestamp = at;
    m.content.push_back(ChatContentItem::makeText(std::move(text)));
    return m;
}

ChatConversation conversation(std::vector<GeminiPrompts::Record>& records, size_t begin, size_t end,
                              const std::string& exportedFrom) {
    ChatConversation out;
    out.platform = "gemini";
    out.exportedFrom = exportedFrom;
    const auto& first = records[begin];
    out.id = GeminiPrompts::conversationId(ChatFields::millis(first.at).value_or(0));
    // Taken before the loop below moves the prompt out of the record.
    std::u16string title(EcmaString::head(EcmaString::collapseWhiteSpace(first.prompt), kTitleUnits));
    out.title = title.empty() ? u"Gemini chat" : title;
    out.createdAt = first.at;
    out.updatedAt = records[end - 1].at;
    for (size_t i = begin; i < end; ++i) {
        auto& record = records[i];
        out.messages.push_back(message(u"user", record.at, std::move(record.prompt)));
        if (!record.answer.empty()) out.messages.push_back(message(u"assistant", record.at, std::move(record.answer)));
    }
    return out;
}

}  // namespace

size_t GeminiPrompts::promptedPrefix(std::u16string_view text) {
    constexpr std::u16string_view word = u"prompted";
    if (text.size() < word.size()) return 0;
    for (size_t k = 0; k < word.size(); ++k) {
        char16_t c = text[k];
        if ((c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c) != word[k]) return 0;
    }
    size_t i = word.size();
    while (i < text.size() && EcmaString::isWhiteSpace(text[i])) ++i;
    // White space must follow the word: "Prompted hi" gives 9, while "prompted" alone and
    // "promptedhi" give 0.
    return i > word.size() ? i : 0;
}

std::u16string GeminiPrompts::conversationId(double milliseconds) {
    long long seconds = static_cast<long long>(std::floor(milliseconds / 1000));
    bool negative = seconds < 0;
    // Negated as unsigned, since signed negation of the smallest long long would overflow.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(seconds)
                                            : static_cast<unsigned long long>(seconds);
    std::u16string digits;
    // Digits come out lowest first and are reversed below, sign included. 36000 ms is 36 seconds
    // and gives "g10"; -1500 ms floors to -2 and gives "g-2". The body runs once even for zero,
    // which gives "g0".
    do {
        unsigned digit = static_cast<unsigned>(magnitude % 36);
        digits.push_back(static_cast<char16_t>(digit < 10 ? u'0' + digit : u'a' + digit - 10));
        magnitude /= 36;
    } while (magnitude != 0);
    if (negative) digits.push_back(u'-');
    std::reverse(digits.begin(), digits.end());
    return u"g" + digits;
}

std::vector<ChatConversation> GeminiPrompts::group(std::vector<Record> records, const std::string& exportedFrom) {
    // Times are compared as text; records with equal times keep their input order.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.at < b.at; });
    std::vector<ChatConversation> conversations;
    size_t begin = 0;
    // Runs one past the last record so that the final run is closed too; an empty list gives no
    // chats.
    for (size_t i = 1; i <= records.size(); ++i) {
        bool split = i == records.size();
        if (!split) {
            std::optional<double> last = ChatFields::millis(records[i - 1].at);
            std::optional<double> next = ChatFields::millis(records[i].at);
            // A gap of exactly kGapMs stays in the same chat, and a time that cannot be read
            // starts a new one.
            split = !last || !next || *next - *last > kGapMs;
        }
        if (!split) continue;
        if (i > begin) conversations.push_back(conversation(records, begin, i, exportedFrom));
        begin = i;
    }
    return conversations;
}

}  // namespace vt
