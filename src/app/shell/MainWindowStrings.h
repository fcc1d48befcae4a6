/*
 * Keeps the texts of the main window, its menus and its alerts in one place. Being inline, each is
 * a single object shared by the files that include it. An ampersand marks the letter that opens a
 * menu from the keyboard.
 */
#pragma once

#include <QString>

namespace vt::MainWindowStrings {

inline const QString windowTitle = QStringLiteral("Vellumtide");
// Menus.
inline const QString fileMenu = QStringLiteral("&File");
inline const QString refreshSessions = QStringLiteral("Refresh Sessions");
inline const QString settingsItem = QStringLiteral("Settings…");
inline const QString quitItem = QStringLiteral("Quit Vellumtide");
inline const QString helpMenu = QStringLiteral("&Help");
inline const QString checkForUpdates = QStringLiteral("Check for Updates…");
inline const QString goMenu = QStringLiteral("&Go");
inline const QString signOutItem = QStringLiteral("Sign Out…");
// Sign-out confirmation.
inline const QString signOutQuestion = QStringLiteral("Sign out of Vellumtide on this computer?");
inline const QString signOutDetail =
    QStringLiteral("You can sign in again any time. Sessions you've already sent stay on Vellumtide.");
// No ellipsis, unlike the menu item above: the menu item leads to a question, while this button
// answers it.
inline const QString signOutButton = QStringLiteral("Sign Out");
inline const QString cancel = QStringLiteral("Cancel");
// Update-required alert.
inline const QString updateRequiredTitle = QStringLiteral("Update Vellumtide");
inline const QString downloadLatest = QStringLiteral("Download the latest version");
inline const QString later = QStringLiteral("Later");
inline const QString downloadPath = QStringLiteral("/download");
// Sidebar toolbar button.
inline const QString collapseSidebar = QStringLiteral("Collapse sidebar");
// Shown while the sidebar is compact; the collapse texts belong to the full sidebar. Each label
// has a longer help text for the tooltip.
inline const QString showSidebar = QStringLiteral("Show sidebar");
inline const QString collapseHelp = QStringLiteral("Collapse the sidebar to icons");
inline const QString showHelp = QStringLiteral("Show the sidebar");
// The name of a symbol for Symbols::draw(), not a text the user sees.
inline const QString sidebarSymbol = QStringLiteral("sidebar.left");

}  // namespace vt::MainWindowStrings
