/*
 * Turns an activity log's JSON array into chats: entries are filtered by product name, reduced to
 * time, prompt and answer, and passed to GeminiPrompts::group. parse does this for a whole array,
 * while gather reduces one element at a time and parseGathered later groups what was gathered.
 * Both routes go through recordOf, so a rule changed there holds for both.
 */
#include "chats/GeminiActivityJson.h"

#include "chats/ChatTime.h"
#include "chats/GeminiPrompts.h"
#include "chats/HtmlText.h"
#include "text/EcmaString.h"

namespace vt {

namespace {

bool namesGemini(std::u16string_view product) {
    return EcmaString::containsAsciiCaseless(product, u"gemini") || EcmaString::containsAsciiCaseless(product, u"bard");
}

bool isGeminiEntry(const EcmaValue& entry) {
    // recordOf dereferences the title without a check, so it must be called only on entries that
    // passed this test.
    if (!entry.stringAt(u"title")) return false;
    if (const std::u16string* header = entry.stringAt(u"header"); header && namesGemini(*header)) return true;
    if (const EcmaValue* products = entry.arrayAt(u"products")) {
        for (const auto& product : products->asArray()) {
            if (product.isString() && namesGemini(product.asString())) return true;
        }
    }
    return false;
}

std::u16string answerOf(const EcmaValue& entry) {
    std::u16string joined;
    if (const EcmaValue* items = entry.arrayAt(u"safeHtmlItem")) {
        for (const auto& item : items->asArray()) {
            const std::u16string* html = item.stringAt(u"html");
            if (!html || html->empty()) continue;
            if (!joined.empty()) joined += u'\n';
            joined += *html;
        }
    }
    // The description is a fallback, used only when no item supplied any HTML.
    if (!joined.empty()) return HtmlText::toText(joined);
    const std::u16string* description = entry.stringAt(u"description");
    return description ? HtmlText::toText(*description) : std::u16string();
}

std::optional<GeminiPrompts::Record> recordOf(const EcmaValue& entry) {
    std::u16string_view title = *entry.stringAt(u"title");
    size_t prefix = GeminiPrompts::promptedPrefix(title);
    // A prefix length of 0 means the title doesn't record a prompt, so the entry is dropped.
    if (prefix == 0) return std::nullopt;
    std::u16string_view prompt = EcmaString::trim(title.substr(prefix));
    if (prompt.empty()) return std::nullopt;
    std::u16string answer = answerOf(entry);
    std::optional<std::string> at = ChatTime::readTime(entry.find(u"time"));
    // Chats are formed by time, so an entry without a readable time gives no record.
    if (!at) return std::nullopt;
    return GeminiPrompts::Record{*at, std::u16string(prompt), std::move(answer)};
}

}  // namespace

// One matching entry is enough; parse skips the others.
bool GeminiActivityJson::recognises(const EcmaValue& value) {
    if (!value.isArray() || value.asArray().empty()) return false;
    for (const auto& entry : value.asArray()) {
        if (isGeminiEntry(entry)) return true;
    }
    return false;
}

bool GeminiActivityJson::isGeminiRecord(const EcmaValue& element) { return isGeminiEntry(element); }

EcmaValue GeminiActivityJson::gather(EcmaValue&& element) {
    // A null value marks an element without a record, and parseGathered passes over it with its
    // object test.
    if (!isGeminiEntry(element)) return EcmaValue();
    std::optional<GeminiPrompts::Record> record = recordOf(element);
    if (!record) return EcmaValue();
    EcmaValue out = EcmaValue::object();
    out.set(u"at", EcmaValue::string(std::u16string(record->at.begin(), record->at.end())));
    out.set(u"prompt", EcmaValue::string(std::move(record->prompt)));
    out.set(u"answer", EcmaValue::string(std::move(record->answer)));
    return out;
}

// Expects an array of gather's results: each object must hold all three texts, as they are
// dereferenced unchecked. The array is emptied along the way.
std::vector<ChatConversation> GeminiActivityJson::parseGathered(EcmaValue&& gathered) {
    std::vector<GeminiPrompts::Record> records;
    for (auto& value : gathered.asArray()) {
        if (!value.isObject()) continue;
        std::string at;
        for (char16_t c : *value.stringAt(u"at")) at.push_back(static_cast<char>(c));  // an ISO text: ASCII
        records.push_back({std::move(at), *value.stringAt(u"prompt"), *value.stringAt(u"answer")});
        value = EcmaValue();  // let each go as its record is made
    }
    return GeminiPrompts::group(std::move(records), "gemini_takeout_activity");
}

std::vector<ChatConversation> GeminiActivityJson::parse(const EcmaValue& value) {
    std::vector<GeminiPrompts::Record> records;
    if (value.isArray()) {
        for (const auto& entry : value.asArray()) {
            if (!isGeminiEntry(entry)) continue;
            if (auto record = recordOf(entry)) records.push_back(std::move(*record));
        }
    }
    return GeminiPrompts::group(std::move(records), "gemini_takeout_activity");
}

}  // namespace vt
