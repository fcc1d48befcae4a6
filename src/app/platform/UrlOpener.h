#pragma once

#include <QUrl>

#include <functional>

namespace vt {

// Hands an address to the desktop (QDesktopServices::openUrl) on a thread of
// its own. Opening may wait on xdg-open, a portal or D-Bus for a while, and
// the GUI thread must keep answering the user and assistive technology
// meanwhile; and the desktop services hold a lock of theirs while one opens,
// so every address goes this way. One at a time, in the order given.
class UrlOpener {
public:
    // `failed`, when given, runs on the GUI thread after the desktop found
    // nothing to open the address with.
    static void open(const QUrl& url, std::function<void()> failed = {});
};

}  // namespace vt
