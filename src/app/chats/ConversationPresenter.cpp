/*
 * Turns a chat row and its optional send state into the texts and the status that a list row
 * shows. The functions keep no state of their own. A null send state is allowed: it counts as not
 * done and gives Status::Kind::none. dimmed() combines done() and tooShort(), while details()
 * takes the too-short answer from its caller.
 */
#include "chats/ConversationPresenter.h"

#include "chats/UploadChatsStrings.h"
#include "model/DateText.h"

#include <QStringList>

namespace vt::ConversationPresenter {

namespace S = UploadChatsStrings;

QString countText(size_t rows) {
    return (rows == 1 ? S::conversationOne : S::conversationMany).arg(rows);
}

QString selectedText(size_t selected) {
    return S::selectedLine.arg(selected).arg(selectionLimit);
}

// Chats of 0 or 1 message are too short; 2 are enough.
bool tooShort(const ChatRow& row) {
    return row.stats.messages < 2;
}

// A failed or running send is not done, so its row is not faded on that account.
bool done(const ChatSendState* state) {
    return state && (state->kind == ChatSendState::Kind::sent || state->kind == ChatSendState::Kind::alreadySent);
}

bool dimmed(const ChatRow& row, const ChatSendState* state) {
    return done(state) || tooShort(row);
}

QString details(const ChatRow& row, bool isTooShort) {
    QStringList parts;
    // The date is left out both when the row has none and when its text can't be parsed. The
    // message part is added in every case: an undated chat with 1 message, no tool calls and
    // isTooShort set gives two parts, messageOne and tooShort.
    if (row.updatedAt) {
        if (const auto when = DateText::parseInternet(*row.updatedAt)) parts << DateText::mediumDate(*when);
    }
    parts << (row.stats.messages == 1 ? S::messageOne : S::messageMany).arg(row.stats.messages);
    if (row.stats.toolCalls > 0) parts << S::toolCalls.arg(row.stats.toolCalls);
    if (isTooShort) parts << S::tooShort;
    return parts.join(S::partSeparator);
}

QString flagsLine(const ChatRow& row) {
    if (row.flags.empty()) return {};
    QStringList labels;
    for (const auto& flag : row.flags) labels << QString::fromStdString(flag);
    return labels.join(S::partSeparator) + S::flagsTail;
}

QString previewLine(const ChatRow& row) {
    if (row.preview.empty()) return {};
    return S::openQuote + QString::fromStdString(row.preview) + S::closeQuote;
}

// Progress is filled only while sending, which leaves text and symbol empty, and help only for a
// failure.
Status status(const ChatSendState* state) {
    Status result;
    if (!state) return result;
    switch (state->kind) {
        case ChatSendState::Kind::sending:
            result.kind = Status::Kind::sending;
            result.progress = state->progress;
            break;
        case ChatSendState::Kind::failed:
            result = {Status::Kind::failed, 0, S::statusNotSent, QStringLiteral("xmark.octagon"), state->message};
            break;
        case ChatSendState::Kind::sent:
            result = {Status::Kind::sent, 0, S::statusSent, QStringLiteral("checkmark.circle.fill"), {}};
            break;
        case ChatSendState::Kind::alreadySent:
            result = {Status::Kind::alreadySent, 0, S::statusAlreadySent, QStringLiteral("checkmark.circle"), {}};
            break;
    }
    return result;
}

}  // namespace vt::ConversationPresenter
