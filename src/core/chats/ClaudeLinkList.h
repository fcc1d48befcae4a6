#pragma once

#include "chats/ChatRead.h"
#include "chats/ClaudeLinksError.h"
#include "text/EcmaValue.h"

#include <optional>
#include <string>
#include <vector>

namespace vt {

// Claude's small JSON list of download links, which Claude sends before the
// conversations themselves.
class ClaudeLinkList {
public:
    std::optional<double> createdAt;               // milliseconds since 1970
    std::vector<ChatRead::Link> conversations;     // the links that passed the check

    // The list, or nothing when the value has another shape.
    static std::optional<ClaudeLinkList> fromValue(const EcmaValue& value);

    // The address as the browser will open it, when it is an https link to the
    // Claude web app or one of its subdomains. Addresses that browsers and URL
    // parsers read differently (backslashes, user information before the host)
    // fail, so the host checked is always the host opened.
    static std::optional<std::string> checkedLink(std::u16string_view address);

    // The sentence for the user and the links to offer, as of now (ms since 1970).
    ClaudeLinksError error(double now) const;

    // Throws ClaudeLinksError when the value is such a list; returns otherwise.
    static void raiseIfLinkList(const EcmaValue& value);
    static void raiseIfLinkListAt(const EcmaValue& value, double now);
};

}  // namespace vt
