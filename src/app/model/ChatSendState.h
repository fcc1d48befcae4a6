#pragma once

#include <QString>

namespace vt {

// Where one chat-export conversation stands in a send.
struct ChatSendState {
    enum class Kind { sending, failed, sent, alreadySent };
    Kind kind = Kind::sending;
    double progress = 0;  // sending: 0 to 1
    QString message;      // failed: the sentence that says why

    static ChatSendState sending(double fraction) { return {Kind::sending, fraction, {}}; }
    static ChatSendState failed(QString why) { return {Kind::failed, 0, std::move(why)}; }
    static ChatSendState sent() { return {Kind::sent, 0, {}}; }
    static ChatSendState alreadySent() { return {Kind::alreadySent, 0, {}}; }

    friend bool operator==(const ChatSendState&, const ChatSendState&) = default;
};

}  // namespace vt
