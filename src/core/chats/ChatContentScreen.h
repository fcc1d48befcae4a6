#pragma once

#include "chats/ChatConversation.h"
#include "chats/ChatScreenMatcher.h"
#include "text/ScreenRules.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt {

// Screens one conversation's user and assistant text for content the service
// does not accept, by the service's pattern texts read with Python's notions of
// word boundary, word character and white space. Make one per conversation.
class ChatContentScreen {
public:
    // `paid`, when given, is told the units each text's scan reads, in pieces
    // as it goes (ChatScreenMatcher::kPieceUnits), and may stop it by throwing.
    explicit ChatContentScreen(std::function<void(size_t)> paid = {}) : paid_(std::move(paid)) {}

    static constexpr const char* kMinorSexual = ScreenRules::kFlagMinorSexual;
    static constexpr const char* kSexual = ScreenRules::kFlagSexual;
    static constexpr const char* kMinorPersonal = ScreenRules::kFlagMinorPersonal;

    void addText(std::u16string_view text);
    void addConversation(const ChatConversation& conversation);
    // One message of a conversation (only user and assistant text is screened).
    void addMessage(const ChatMessage& message);

    // Raised flag codes, in the fixed order.
    std::vector<std::string> codes() const;

    // The label shown for a code ("May contain content we don't accept" for an unknown one).
    static std::string contentLabel(std::string_view code);
    // The labels of a conversation's codes, in order.
    static std::vector<std::string> labels(const ChatConversation& conversation);
    // The labels of the codes raised so far, in order.
    std::vector<std::string> labels() const;

    int messages() const { return counts_.messages; }
    int sexualMessages() const { return counts_.sexual; }
    int minorSexualMessages() const { return counts_.minorSexual; }
    int minorRomanceMessages() const { return counts_.minorRomance; }

private:
    void count(const ChatScreenMatcher::Found& found);

    std::function<void(size_t)> paid_;
    ScreenRules::Counts counts_;
};

}  // namespace vt
