/*
 * Holds the sidebar's fixed texts and the one table that ties each page to its title and symbol
 * name. The two lookups search that table, so a page added there needs no change in either of
 * them.
 */
#pragma once

#include "model/SidebarItem.h"

#include <QString>

namespace vt::SidebarStrings {

// Plain character pointers let the table be constexpr; the lookups convert them from UTF-8 on each
// call.
struct Page {
    SidebarItem item;
    const char* title;
    const char* symbol;
};

// Every page in sidebar order: the sidebar and the Go menu share it.
inline constexpr Page pages[] = {
    {SidebarItem::dashboard, "Dashboard", "chart.bar.xaxis"},
    {SidebarItem::sessions, "Sessions", "tray.full"},
    {SidebarItem::uploads, "Upload chats", "square.and.arrow.up.on.square"},
    {SidebarItem::submissions, "Submissions", "checklist"},
    {SidebarItem::payouts, "Payouts", "giftcard"},
    {SidebarItem::sources, "Sources", "square.stack.3d.up"},
};

inline QString title(SidebarItem item) {
    for (const auto& page : pages)
        if (page.item == item) return QString::fromUtf8(page.title);
    // An item without a row in the table gives a null string, not an error.
    return {};
}
inline QString symbol(SidebarItem item) {
    for (const auto& page : pages)
        if (page.item == item) return QString::fromUtf8(page.symbol);
    return {};
}

inline const QString settings = QStringLiteral("Settings");
inline const QString settingsSymbol = QStringLiteral("gearshape");
inline const QString settingsKeyHint = QStringLiteral("Ctrl+,");
inline const QString settingsHelp = QStringLiteral("Settings (Ctrl+,)");
inline const QString balance = QStringLiteral("Balance");
// The leading space belongs to the text: the caption appends it straight to the formatted amount.
inline const QString moreToPayout = QStringLiteral(" more to your next payout");
inline const QString readyToPayOut = QStringLiteral("Ready to pay out");
inline const QString openDashboard = QStringLiteral("Open your dashboard");
inline const QString manyBadge = QStringLiteral("99+");
// What a page's badge counts, for assistive technology: screen readers speak
// a page tab's description, not its value.
inline const QString offerSuffix = QStringLiteral(" offer");
inline const QString offersSuffix = QStringLiteral(" offers");
inline const QString eligibleSuffix = QStringLiteral(" eligible to send");
// Sessions have one wording for every count ("1 eligible to send"); other items are counted as
// offers, so 1 gives "1 offer" and 0 or 2 take the plural.
inline QString badgeDescription(SidebarItem item, int count) {
    const QString number = QString::number(count);
    if (item == SidebarItem::sessions) return number + eligibleSuffix;
    return number + (count == 1 ? offerSuffix : offersSuffix);
}

}  // namespace vt::SidebarStrings
