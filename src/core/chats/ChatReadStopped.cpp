/*
 * Turns a requested stop into an exception; otherwise simply returns.
 */
#include "chats/ChatReadStopped.h"

namespace vt {

void ChatReadStopped::throwIfRequested(const std::stop_token& stop) {
    if (stop.stop_requested()) throw ChatReadStopped();
}

}  // namespace vt
