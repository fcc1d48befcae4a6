#pragma once

#include <QUrl>

namespace vt {

// Hands an address to the desktop (QDesktopServices::openUrl) on a thread of
// its own. Opening may wait on xdg-open, a portal or D-Bus for a while, and
// the GUI thread must keep answering the user and assistive technology
// meanwhile; and the desktop services hold a lock of theirs while one opens,
// so every address goes this way. One at a time, in the order given.
class UrlOpener {
public:
    static void open(const QUrl& url);
};

}  // namespace vt
