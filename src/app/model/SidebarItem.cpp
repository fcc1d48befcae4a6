/*
 * Turns sidebar pages into text names and back; the reverse lookup compares against rawValue(), so
 * each name is written once.
 */
#include "model/SidebarItem.h"

namespace vt {

std::string_view rawValue(SidebarItem item) {
    switch (item) {
    case SidebarItem::dashboard: return "dashboard";
    case SidebarItem::sessions: return "sessions";
    case SidebarItem::uploads: return "uploads";
    case SidebarItem::submissions: return "submissions";
    case SidebarItem::payouts: return "payouts";
    case SidebarItem::sources: return "sources";
    }
    // Reached only by a value outside the enum.
    return "dashboard";
}

std::optional<SidebarItem> sidebarItemFromRaw(std::string_view raw) {
    for (SidebarItem item : allSidebarItems) {
        // The match is exact: "Sessions" finds nothing.
        if (rawValue(item) == raw) return item;
    }
    return std::nullopt;
}

}  // namespace vt
