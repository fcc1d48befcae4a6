#pragma once

#include <QUrl>

#include <functional>

namespace vt {

// Hands an address to the desktop on a thread of its own. Opening may wait
// on a portal or D-Bus for a while, and the GUI thread must keep answering
// the user and assistive technology meanwhile.
//
// An address never waits behind another one that hangs: each takes a thread
// of a small pool, and an address given while every thread of it is taken
// fails at once rather than waiting its turn for as long as the others hang.
// Qt's QDesktopServices::openUrl holds one process-wide lock for the whole of
// an open, so web addresses go to xdg-open directly (started detached, as Qt
// itself does outside a sandbox); only what xdg-open cannot take goes through
// Qt, and fails at once while an earlier address is still inside it.
class UrlOpener {
public:
    // How many addresses may be with the desktop at once.
    static constexpr int maxOpening = 4;

    // Gives one address to the desktop and answers whether it took it; runs
    // on an opener thread and may take as long as the desktop does.
    using HandOver = std::function<bool(const QUrl&)>;

    // `failed`, when given, runs on the GUI thread after the desktop found
    // nothing to open the address with, or when too many addresses were
    // still opening to take this one.
    static void open(const QUrl& url, std::function<void()> failed = {});

    // How many addresses are with the desktop now.
    static int opening();

    // Replaces how addresses are given to the desktop (tests); an empty one
    // restores the desktop's own.
    static void setHandOver(HandOver handOver);
};

}  // namespace vt
