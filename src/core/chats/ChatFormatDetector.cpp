#include "chats/ChatFormatDetector.h"

#include "chats/ChatPrefixedSource.h"
#include "chats/ChatReadError.h"
#include "chats/ChatTooLargeError.h"
#include "chats/ChatValueBytes.h"
#include "text/EcmaJson.h"
#include "text/EcmaString.h"
#include "text/ReleaseElsewhere.h"

#include <algorithm>
#include <cstdio>

namespace vt {

namespace {

// Words the failure and lets the budget serve the files that follow.
[[noreturn]] void tooLarge(std::u16string_view name, MemoryBudget& budget) {
    ChatTooLargeError error(name, budget);
    budget.forgive();
    throw error;
}

// A JSON text that the reader gave up on for nesting deeper than it goes is
// no broken file: it is worded as one too large to read.
[[noreturn]] void tooDeep(std::u16string_view name) {
    std::fprintf(stderr, "chat read: %s is too large: it nests deeper than %zu levels\n",
                 EcmaString::toUtf8(name).c_str(), EcmaJson::kMaxDepth);
    throw ChatTooLargeError(name);
}

std::u16string notMarkdown(std::u16string_view name) {
    return std::u16string(name) +
           u" isn't a Claude conversation export. Markdown files must start with \"# Conversation:\".";
}

bool hasMarkdownName(std::u16string_view name) {
    return EcmaString::endsWithAsciiCaseless(name, u".md") || EcmaString::endsWithAsciiCaseless(name, u".markdown");
}

// Collects what is handed over.
ChatConversationSink collecting(std::vector<ChatConversation>& out) {
    return {[&out](ChatConversation&& c) { out.push_back(std::move(c)); },
            [&out](size_t n) { out.resize(out.size() - n); }};
}

constexpr size_t kSignatureHeadUnits = 2000;
constexpr size_t kMaxElementsWithoutLeader = 100000;
constexpr size_t kHtmlHeadUnits = 500;
// Bytes that always decode to more than kSignatureHeadUnits units (a unit
// takes at most three bytes), the last few of which a cut may spoil.
constexpr size_t kHeadBytes = 3 * kSignatureHeadUnits + 64;

// A tree of more values than this, parsed whole, is freed on a freeing
// thread while the read waits for it or for its stop (some 40 MB of values).
constexpr uint64_t kTreeValuesFreedElsewhereFrom = uint64_t{1} << 20;

// A tree parsed whole within a read, held while its conversations are made.
// A large one goes to a freeing thread, and the read waits for that, or
// for its stop: a read stopped meanwhile ends without waiting for the free,
// which takes a second or more for hundreds of MB. Handing it over never
// throws from here: without room for that, it is freed in place.
struct HeldTree {
    std::optional<EcmaValue> value;
    const ChatReadCeiling* ceiling;
    uint64_t valuesBefore;  // the read's tree values before this one

    explicit HeldTree(const ChatReadCeiling* paid)
        : ceiling(paid), valuesBefore(paid ? paid->tally()[ChatReadCeiling::Kind::TreeValue] : 0) {}
    HeldTree(const HeldTree&) = delete;
    HeldTree& operator=(const HeldTree&) = delete;
    ~HeldTree() {
        const bool large =
            ceiling && ceiling->tally()[ChatReadCeiling::Kind::TreeValue] - valuesBefore > kTreeValuesFreedElsewhereFrom;
        if (value && large) ReleaseElsewhere::awaiting(std::move(*value), ceiling->stop());
    }
};

bool isLineStart(std::u16string_view text, size_t i) {
    return i == 0 || EcmaString::isLineTerminator(text[i - 1]);
}

// /^# Conversation: /m on the first 2,000 units.
bool hasConversationHeading(std::u16string_view text) {
    constexpr std::u16string_view heading = u"# Conversation: ";
    std::u16string_view head = EcmaString::head(text, kSignatureHeadUnits);
    for (size_t i = head.find(heading); i != std::u16string_view::npos; i = head.find(heading, i + 1)) {
        if (isLineStart(head, i)) return true;
    }
    return false;
}

// /^\*\*Sender:\*\* (Human|Assistant)\s*$/m anywhere.
bool hasSenderLine(std::u16string_view text) {
    constexpr std::u16string_view label = u"**Sender:** ";
    for (size_t i = text.find(label); i != std::u16string_view::npos; i = text.find(label, i + 1)) {
        if (!isLineStart(text, i)) continue;
        size_t p = i + label.size();
        std::u16string_view rest = text.substr(p);
        size_t wordLength = 0;
        if (rest.substr(0, 5) == u"Human") wordLength = 5;
        if (rest.substr(0, 9) == u"Assistant") wordLength = 9;
        if (wordLength == 0) continue;
        p += wordLength;
        // White space may follow up to the line's end; a line terminator is itself
        // white space, so the first one met ends the match.
        while (p < text.size() && EcmaString::isWhiteSpace(text[p]) && !EcmaString::isLineTerminator(text[p])) ++p;
        if (p == text.size() || EcmaString::isLineTerminator(text[p])) return true;
    }
    return false;
}

std::u16string notRecognised(std::u16string_view name) {
    return std::u16string(name) +
           u" isn't a conversations file we recognize. Upload the ZIP from the app's data export, or the files inside it.";
}

// The Claude Markdown signature, its scan of the text paid first.
bool hasPaidSignature(std::u16string_view text, ChatReadCeiling& ceiling) {
    ceiling.pay(ChatReadCeiling::Kind::TextUnit, text.size());
    return hasConversationHeading(text) && hasSenderLine(text);
}

}  // namespace

bool ChatFormatDetector::hasClaudeMarkdownSignature(std::u16string_view text) {
    return hasConversationHeading(text) && hasSenderLine(text);
}

bool ChatFormatDetector::looksLikeHtml(std::u16string_view name, std::u16string_view text) {
    if (EcmaString::endsWithAsciiCaseless(name, u".htm") || EcmaString::endsWithAsciiCaseless(name, u".html")) {
        return true;
    }
    std::u16string_view head = EcmaString::head(text, kHtmlHeadUnits);
    size_t i = 0;
    while (i < head.size() && EcmaString::isWhiteSpace(head[i])) ++i;
    return i < head.size() && head[i] == u'<';
}

std::u16string ChatFormatDetector::defaultTitle(std::u16string_view name) {
    size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

std::vector<ChatConversation> ChatFormatDetector::detect(std::u16string_view name, std::u16string_view text) const {
    ChatReadCeiling unbounded = ChatReadCeiling::unbounded();
    return detect(name, text, unbounded);
}

std::vector<ChatConversation> ChatFormatDetector::detect(std::u16string_view name, std::u16string_view text,
                                                         ChatReadCeiling& ceiling) const {
    std::vector<ChatConversation> conversations;
    MemoryBudget unlimited;
    detectText(name, text, unlimited, collecting(conversations), ceiling);
    return conversations;
}

// A text held whole: Markdown, an HTML page or JSON parsed whole. The
// signature's scan, the page's readers and the parse each pay as they go.
void ChatFormatDetector::detectText(std::u16string_view name, std::u16string_view text, MemoryBudget& budget,
                                    const ChatConversationSink& sink, ChatReadCeiling& ceiling) const {
    if (hasMarkdownName(name) || hasPaidSignature(text, ceiling)) {
        readMarkdown(name, text, budget, sink, ceiling);
        return;
    }

    if (looksLikeHtml(name, text)) {
        ceiling.pay(ChatReadCeiling::Kind::TextUnit, text.size());
        if (parsers_.isGeminiActivityPage && parsers_.isGeminiActivityPage(text) && parsers_.geminiActivityPage) {
            for (auto& c : parsers_.geminiActivityPage(text, ceiling)) sink.take(std::move(c));
            return;
        }
        throw ChatReadError(notRecognised(name));
    }

    MemoryBudget parsing(EcmaJson::budgetFor(2 * text.size()));
    EcmaJson::Watch watch = ceiling.watch(true);
    std::vector<ChatConversation> conversations;
    {
        HeldTree tree(&ceiling);
        tree.value = EcmaJson::parse(text, parsing, &watch);
        if (!tree.value && parsing.exceeded()) tooLarge(name, parsing);
        if (!tree.value && watch.tooDeep) tooDeep(name);
        conversations = readJson(name, tree.value);
    }  // the tree goes before the rows are made
    for (auto& c : conversations) sink.take(std::move(c));
}

void ChatFormatDetector::readMarkdown(std::u16string_view name, std::u16string_view text, MemoryBudget& budget,
                                      const ChatConversationSink& sink, ChatReadCeiling& ceiling) const {
    if (!hasPaidSignature(text, ceiling)) throw ChatReadError(notMarkdown(name));
    if (!parsers_.claudeMarkdown) return;
    try {
        parsers_.claudeMarkdown(text, defaultTitle(name), budget, sink, ceiling);
    } catch (const ChatBudgetExceeded&) {
        tooLarge(name, budget);
    }
}

std::vector<ChatConversation> ChatFormatDetector::detectUtf8(std::u16string_view name, std::string_view bytes) const {
    std::vector<ChatConversation> conversations;
    ChatConversationSink collect{[&](ChatConversation&& c) { conversations.push_back(std::move(c)); },
                                 [&](size_t n) { conversations.resize(conversations.size() - n); }};
    detectUtf8(name, bytes, collect);
    return conversations;
}

void ChatFormatDetector::detectUtf8(std::u16string_view name, std::string_view bytes,
                                    const ChatConversationSink& sink) const {
    MemoryBudget unlimited;
    detectSource(name, *ChatByteSource::ofBytes(bytes), unlimited, sink);
}

void ChatFormatDetector::detectSource(std::u16string_view name, const ChatByteSource& source, MemoryBudget& budget,
                                      const ChatConversationSink& sink) const {
    // The form is told from the head, read by the reader that then reads on
    // for the rows: one pass over the bytes, whatever the form.
    ChatReadCeiling unbounded = ChatReadCeiling::unbounded();
    ChatReadCeiling& ceiling = source.ceiling() ? *source.ceiling() : unbounded;
    ChatPrefixedSource prefixed(source, kHeadBytes);
    const std::u16string head = EcmaString::fromUtf8(prefixed.head());
    std::vector<ChatConversation> conversations;
    if (hasMarkdownName(name) || hasConversationHeading(head) || looksLikeHtml(name, head)) {
        // Only a file that may be Markdown or HTML is decoded whole and
        // detected as text. The text counts against the budget for as long as
        // it is held; it is let go before the rows of what it gave are made,
        // except that a Markdown conversation's rows are made message by
        // message as it is read.
        size_t held = 0;
        std::optional<std::u16string> text = prefixed.text(budget, &held);
        struct GiveBack {
            MemoryBudget& budget;
            size_t bytes;
            ~GiveBack() { budget.giveText(bytes); }
        } giveBack{budget, held};
        if (!text) tooLarge(name, budget);
        if (hasMarkdownName(name) || hasPaidSignature(*text, ceiling)) {
            readMarkdown(name, *text, budget, sink, ceiling);
            return;
        }
        conversations = detect(name, *text, ceiling);
    } else {
        conversations = readJsonSource(name, prefixed, budget, sink);
    }
    for (auto& c : conversations) sink.take(std::move(c));
}

std::vector<ChatConversation> ChatFormatDetector::readJsonSource(std::u16string_view name, ChatPrefixedSource& source,
                                                                 MemoryBudget& budget,
                                                                 const ChatConversationSink& sink) const {
    // An array or a wrapping object is read as it streams; where that pass
    // cannot tell what reading the whole tree would, the whole tree is read
    // after it (a second pass, which odd files alone take). A pass that
    // stopped at the depth limit, or where the text breaks the grammar, has
    // told: the whole tree would stop there too.
    const std::optional<char> first = source.firstJsonByte();
    std::optional<EcmaValue> whole;  // judged as the whole tree would be, when the pass leaves one
    EcmaJson::Watch streamed = source.watch();
    if (first == '[') {
        switch (readJsonArray(source, budget, sink, streamed)) {
            case Streamed::Read: return {};
            case Streamed::NoForm: whole = EcmaValue::array({}); break;
            case Streamed::Undecided: break;
        }
    } else if (first == '{' && readJsonMember(source, budget, sink, streamed, whole)) {
        return {};
    }
    if (budget.exceeded()) tooLarge(name, budget);
    if (whole) return readJson(name, whole);
    if (streamed.tooDeep) tooDeep(name);
    if (streamed.invalid) return readJson(name, std::nullopt);
    EcmaJson::Watch watch = source.watch(true);
    HeldTree tree(source.ceiling());
    tree.value = EcmaJson::parseUtf8(source.open(), budget, &watch);
    if (!tree.value && budget.exceeded()) tooLarge(name, budget);
    if (!tree.value && watch.tooDeep) tooDeep(name);
    return readJson(name, tree.value);
}

// A top-level array read element by element, each element let go once
// converted: the form that recognises the array is followed as the elements
// arrive, and its conversations are made and handed over as they come.
// NoForm when every element was looked at and no form leads: the forms'
// element tests then say that none recognises the whole array either (nor an
// empty one). Undecided, with all withdrawn, whenever this could differ from
// reading the whole tree (a form without element tests, a change of the
// leading form, a conversion that fails, invalid JSON, a budget passed); the
// caller then reads the whole tree, which also words any failure.
ChatFormatDetector::Streamed ChatFormatDetector::readJsonArray(const ChatByteSource& source, MemoryBudget& budget,
                                                               const ChatConversationSink& sink,
                                                               EcmaJson::Watch& watch) const {
    const std::vector<ChatJsonFormat>& formats = parsers_.jsonFormats;
    for (const auto& format : formats) {
        if (!format.eachElement && !format.someElement) return Streamed::Undecided;
    }
    struct Seen {
        bool every = true;  // every element so far passed eachElement
        bool some = false;  // some element passed someElement
    };
    std::vector<Seen> seen(formats.size());
    auto leader = [&]() -> std::optional<size_t> {
        for (size_t f = 0; f < formats.size(); ++f) {
            if (formats[f].recognises && seen[f].every && (!formats[f].someElement || seen[f].some)) return f;
        }
        return std::nullopt;
    };

    // A form that may still lead once some element passes its test, and
    // gathers from the elements meanwhile.
    auto mayLeadLater = [&]() -> std::optional<size_t> {
        for (size_t f = 0; f < formats.size(); ++f) {
            if (formats[f].gather && formats[f].recognises && seen[f].every && !seen[f].some) return f;
        }
        return std::nullopt;
    };

    std::optional<size_t> chosen;
    std::optional<size_t> gathering;  // the form whose gathered values are kept
    std::vector<EcmaValue> kept;
    struct KeptBytes {  // what `kept` holds, taken from the budget until this returns
        MemoryBudget& budget;
        size_t structure = 0;
        size_t text = 0;
        ~KeptBytes() {
            budget.give(structure);
            budget.giveText(text);
        }
    } keptBytes{budget};
    size_t withoutLeader = 0;
    size_t handed = 0;
    const bool complete = EcmaJson::forEachElementUtf8(source.open(), [&](EcmaValue&& handedElement) {
        std::optional<ChatConversation> conversation;
        try {
            // The element's tree goes as soon as its conversation is made, before the row is.
            EcmaValue element = std::move(handedElement);
            for (size_t f = 0; f < formats.size(); ++f) {
                if (formats[f].eachElement && seen[f].every) seen[f].every = formats[f].eachElement(element);
                if (formats[f].someElement && !seen[f].some) seen[f].some = formats[f].someElement(element);
            }
            const std::optional<size_t> now = leader();
            // With no form leading, reading on only helps while the elements look like
            // records (objects, and not endlessly many); the whole tree decides otherwise.
            if (!now && (!element.isObject() || ++withoutLeader > kMaxElementsWithoutLeader)) return false;
            const std::optional<size_t> keeper = now ? now : mayLeadLater();
            if (!keeper || (chosen && now != chosen)) return false;
            if (!formats[*keeper].parseElement) {
                if (!formats[*keeper].gather || !formats[*keeper].parseGathered ||
                    (gathering && *gathering != *keeper)) {
                    return false;
                }
                gathering = keeper;
                chosen = now;
                // Only what is gathered is kept, and it counts against the budget:
                // its long strings as text, the rest (and the list) as structure,
                // so that many small records cannot live on the text allowance.
                EcmaValue gathered = formats[*keeper].gather(std::move(element));
                if (gathered.isNull()) return true;
                const ChatValueBytes bytes = ChatValueBytes::of(gathered);
                const size_t list =
                    kept.size() < kept.capacity()
                        ? 0
                        : MemoryBudget::allocation(sizeof(EcmaValue) * std::max<size_t>(1, kept.size()));
                keptBytes.structure += bytes.structure + list;
                keptBytes.text += bytes.text;
                const bool room = budget.take(bytes.structure + list);
                if (!budget.takeText(bytes.text) || !room) return false;
                kept.push_back(std::move(gathered));
                return true;
            }
            if (gathering) return false;  // elements were gathered for another form
            chosen = now;
            conversation = formats[*now].parseElement(element, handed);
        } catch (...) {
            return false;  // perhaps no failure of the form that wins: the whole tree tells
        }
        sink.take(std::move(*conversation));
        ++handed;
        return true;
    }, budget, &watch);
    if (complete && chosen && gathering) {
        for (auto& c : formats[*chosen].parseGathered(EcmaValue::array(std::move(kept)))) sink.take(std::move(c));
        return Streamed::Read;
    }
    if (complete && chosen) return Streamed::Read;
    if (handed > 0) sink.withdraw(handed);
    return complete ? Streamed::NoForm : Streamed::Undecided;
}

// A wrapping object whose list member holds the conversations (the first form
// that names such a member), its elements read and converted one by one as
// above. False, with all withdrawn, unless the list held conversations of the
// form and no form before it recognises the rest of the object. When the list
// held nothing (or is missing), what was read is the whole object and is put
// in `whole`; otherwise the caller reads the whole tree.
bool ChatFormatDetector::readJsonMember(const ChatByteSource& source, MemoryBudget& budget,
                                        const ChatConversationSink& sink, EcmaJson::Watch& watch,
                                        std::optional<EcmaValue>& whole) const {
    const std::vector<ChatJsonFormat>& formats = parsers_.jsonFormats;
    const auto streams = [](const ChatJsonFormat& f) { return !f.listMember.empty() && f.eachElement && f.parseElement; };
    const auto found = std::find_if(formats.begin(), formats.end(), streams);
    if (found == formats.end()) return false;
    const ChatJsonFormat& format = *found;
    size_t handed = 0;
    std::optional<EcmaValue> rest = EcmaJson::forEachMemberElementUtf8(
        source.open(), format.listMember,
        [&](EcmaValue&& handedElement) {
            std::optional<ChatConversation> conversation;
            try {
                const EcmaValue element = std::move(handedElement);  // gone before the row is made
                if (!format.eachElement(element)) return false;
                conversation = format.parseElement(element, handed);
            } catch (...) {
                return false;
            }
            sink.take(std::move(*conversation));
            ++handed;
            return true;
        },
        budget, &watch);
    if (rest && handed == 0) {
        whole = std::move(rest);
        return false;
    }
    bool decided = rest && handed > 0;
    for (auto before = formats.begin(); decided && before != found; ++before) {
        if (before->recognises && before->recognises(*rest)) decided = false;
    }
    if (decided) return true;
    if (handed > 0) sink.withdraw(handed);
    return false;
}

std::vector<ChatConversation> ChatFormatDetector::readJson(std::u16string_view name,
                                                           const std::optional<EcmaValue>& value) const {
    if (!value) throw ChatReadError(std::u16string(name) + u" isn't valid JSON.");

    for (const auto& format : parsers_.jsonFormats) {
        if (format.recognises && format.recognises(*value)) return format.parse(*value);
    }
    if (parsers_.raiseIfClaudeLinkList) parsers_.raiseIfClaudeLinkList(*value);
    throw ChatReadError(notRecognised(name));
}

}  // namespace vt
