#pragma once

#include "chats/ChatRow.h"

#include <optional>
#include <string>
#include <vector>

namespace vt {

// The outcome of one read of dropped chat-export files.
struct ChatRead {
    struct Link {
        std::string filename;
        std::string url;
        friend bool operator==(const Link&, const Link&) = default;
    };

    bool ok = false;                         // the export was read (also when it held no usable conversation)
    std::optional<std::vector<ChatRow>> rows;  // newest update first
    std::optional<std::string> note;         // remarks on what was left out
    std::optional<std::string> error;        // the sentence shown when nothing can be offered
    std::optional<std::vector<Link>> links;  // download links of a Claude list of download links

    friend bool operator==(const ChatRead&, const ChatRead&) = default;
};

}  // namespace vt
