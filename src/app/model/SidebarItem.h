#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vt {

// The main window's pages, in sidebar order. Titles and symbols belong to the shell.
enum class SidebarItem { dashboard, sessions, uploads, submissions, payouts, sources };

inline constexpr std::array<SidebarItem, 6> allSidebarItems = {
    SidebarItem::dashboard, SidebarItem::sessions, SidebarItem::uploads,
    SidebarItem::submissions, SidebarItem::payouts, SidebarItem::sources};

std::string_view rawValue(SidebarItem item);
std::optional<SidebarItem> sidebarItemFromRaw(std::string_view raw);

}  // namespace vt
