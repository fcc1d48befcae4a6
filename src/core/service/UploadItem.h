#pragma once

#include "service/SendState.h"
#include "sessions/DiscoveredSession.h"
#include "sessions/SessionIdentity.h"

namespace vt {

// One session file to send, as the caller found, read and looked it up.
struct UploadItem {
    DiscoveredSession session;  // source, location and sub-agent-by-path flag
    SessionIdentity identity;   // its size and hash describe the bytes to send
    SendState sendState;        // grown adds the superseded content to the prepare body
};

}  // namespace vt
