#pragma once

#include "model/SidebarItem.h"

namespace vt {

// The application-wide commands that windows other than the main one (tray
// panel, settings window) trigger. The application entry implements them.
class AppCommands {
public:
    virtual ~AppCommands() = default;
    // Shows, raises and activates the main window (creating it if needed).
    virtual void openMainWindow() = 0;
    virtual void openSettings() = 0;
    virtual void quit() = 0;
};

}  // namespace vt
