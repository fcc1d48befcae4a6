/*
 * Turns selection and send state into the confirm step's warning and button, as plain values
 * computed from the arguments alone.
 */
#include "chats/ConfirmPresenter.h"

#include "chats/UploadChatsStrings.h"

namespace vt::ConfirmPresenter {

namespace S = UploadChatsStrings;

int flaggedCount(const std::vector<ChatRow>& rows, const std::set<std::string>& selection) {
    int count = 0;
    for (const auto& row : rows) {
        if (!row.flags.empty() && selection.contains(row.key)) ++count;
    }
    return count;
}

std::optional<QString> flaggedWarning(int flagged) {
    if (flagged < 1) return std::nullopt;
    return S::flaggedWarning.arg(flagged).arg(flagged == 1 ? S::flaggedNounOne : S::flaggedNounMany);
}

// Enabled is settled before the early return, so a running send is disabled too. With 3 selected
// but not reviewed, the button reads as a count of 3, disabled, and gives no reason; the reason is
// only for reading.
SendButton sendButton(size_t selected, bool reviewed, bool sending, bool reading) {
    SendButton button;
    button.enabled = selected > 0 && reviewed && !sending && !reading;
    if (reading && !sending && selected > 0) button.reason = S::sendWaitsForRead;
    if (sending) {
        button.text = S::sending;
        button.busy = true;
        return button;
    }
    button.symbol = QStringLiteral("arrow.up.circle.fill");
    button.text = selected > 0 ? S::sendCount.arg(selected) : S::send;
    return button;
}

}  // namespace vt::ConfirmPresenter
