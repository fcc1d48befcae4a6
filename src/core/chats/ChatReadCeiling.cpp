#include "chats/ChatReadCeiling.h"

namespace vt {

void ChatReadCeiling::inflate(uint64_t bytes) {
    const bool room = fits(bytes);
    inflated_ = room ? inflated_ + bytes : maxInflated_ + 1;
    if (!room) throw Passed();
}

bool ChatReadCeiling::takeRowText(uint64_t bytes) {
    rowText_ += bytes;
    return rowText_ <= maxRowText_;
}

}  // namespace vt
