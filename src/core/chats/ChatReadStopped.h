#pragma once

#include <stop_token>

namespace vt {

// Thrown out of a chat read whose stop was requested: the read has no result.
// On purpose no std::exception: the read's handlers of a failed file or entry
// catch std::exception and go on with the next one, and a stop is no failure
// of a file, so it passes them all. A handler that catches everything in the
// read's road must let it through.
class ChatReadStopped {
public:
    // The one check of a read's stop: throws ChatReadStopped once `stop` is requested.
    static void throwIfRequested(const std::stop_token& stop);

    const char* what() const noexcept { return "the chat read was stopped"; }
};

}  // namespace vt
