#pragma once

#include "chats/ChatRow.h"

#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vt {

// The confirm step's warning and Send button (no widgets).
namespace ConfirmPresenter {

// Selected rows that carry content flags.
int flaggedCount(const std::vector<ChatRow>& rows, const std::set<std::string>& selection);
// The warning for f >= 1 flagged selected rows, none for 0.
std::optional<QString> flaggedWarning(int flagged);

struct SendButton {
    QString text;
    QString symbol;  // empty while sending (a progress indicator shows)
    bool busy = false;
    bool enabled = false;
    QString reason;  // why it can't be pressed now, when that is not plain to see; empty otherwise
    friend bool operator==(const SendButton&, const SendButton&) = default;
};
// `reading`: an export is being read, which would replace the rows to send.
SendButton sendButton(size_t selected, bool reviewed, bool sending, bool reading);

}  // namespace ConfirmPresenter

}  // namespace vt
