/*
 * Tallies which pattern groups each message matches and turns the totals into flag codes and
 * labels. Text goes through a ChatScreenMatcher scan, whose result count() adds to counts_;
 * codes() works from those totals afresh at each call, so it can be asked at any point. If paid_
 * throws during a scan, count() is not reached and that message leaves the totals as they were.
 */
#include "chats/ChatContentScreen.h"

#include "chats/ChatScreenMatcher.h"

namespace vt {

void ChatContentScreen::addText(std::u16string_view text) {
    ChatScreenMatcher::Scan scan(&paid_);
    scan.add(text);
    count(scan.finish());
}

void ChatContentScreen::count(const ChatScreenMatcher::Found& found) {
    if (found.blank) return;  // also the empty text
    ++counts_.messages;
    const bool sexual = (found.patterns & ChatScreenMatcher::kSexual) != 0;
    const bool minor = (found.patterns & ChatScreenMatcher::kMinor) != 0;
    if (sexual) ++counts_.sexual;
    if (sexual && minor) ++counts_.minorSexual;
    // The counters overlap: a message matching all three groups raises sexual, minorSexual and
    // minorRomance by one each, while a minor match alone raises only messages.
    if (minor && (found.patterns & ChatScreenMatcher::kRomance)) ++counts_.minorRomance;
}

void ChatContentScreen::addConversation(const ChatConversation& conversation) {
    for (const auto& message : conversation.messages) addMessage(message);
}

// The text items read as one text joined by "\n", without joining them.
void ChatContentScreen::addMessage(const ChatMessage& message) {
    if (message.role != u"user" && message.role != u"assistant") return;
    ChatScreenMatcher::Scan scan(&paid_);
    bool first = true;
    for (const auto& item : message.content) {
        if (item.type != ChatContentItem::Type::Text) continue;
        // The separator keeps the last word of one item from fusing with the first of the next. It
        // goes between text items only, so skipped items add none.
        if (!first) scan.add(u"\n");
        first = false;
        scan.add(item.text);
    }
    // Counted once per message, however many text items it has.
    count(scan.finish());
}

std::vector<std::string> ChatContentScreen::codes() const { return ScreenRules::flags(counts_); }

std::string ChatContentScreen::contentLabel(std::string_view code) {
    if (code == kMinorSexual) return "May involve a minor in sexual content";
    if (code == kSexual) return "May contain sexual content";
    if (code == kMinorPersonal) return "May describe a minor's romantic life";
    return "May contain content we don't accept";
}

std::vector<std::string> ChatContentScreen::labels(const ChatConversation& conversation) {
    // A fresh screen starts from zero totals, so no other conversation's counts mix in.
    ChatContentScreen screen;
    screen.addConversation(conversation);
    return screen.labels();
}

std::vector<std::string> ChatContentScreen::labels() const {
    std::vector<std::string> out;
    for (const auto& code : codes()) out.push_back(contentLabel(code));
    return out;
}

}  // namespace vt
