#pragma once

#include "chats/ChatRow.h"
#include "model/ChatSendState.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <set>
#include <string>

namespace vt {

// The texts and states of the conversation list and its rows (no widgets).
namespace ConversationPresenter {

// At most this many rows are drawn, however many the export holds.
inline constexpr size_t rowCap = 500;
// The model's selection limit, repeated in the header.
inline constexpr size_t selectionLimit = 50;

// "<n> conversation" / "<n> conversations" for every row read.
QString countText(size_t rows);
// "<k> selected · up to 50 at a time".
QString selectedText(size_t selected);

bool tooShort(const ChatRow& row);
bool done(const ChatSendState* state);
// Too short, or already sent: drawn faded.
bool dimmed(const ChatRow& row, const ChatSendState* state);

// Date · messages · tool calls · too short, the parts that apply.
QString details(const ChatRow& row, bool tooShort);
// The flag labels and the review note, or empty when the row has no flag.
QString flagsLine(const ChatRow& row);
// The preview between typographic quotes, or empty.
QString previewLine(const ChatRow& row);

struct Status {
    enum class Kind { none, sending, failed, sent, alreadySent };
    Kind kind = Kind::none;
    double progress = 0;
    QString text;
    QString symbol;
    QString help;  // the reason of a failure
    friend bool operator==(const Status&, const Status&) = default;
};
Status status(const ChatSendState* state);

}  // namespace ConversationPresenter

}  // namespace vt
