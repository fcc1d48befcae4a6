/*
 * Holds the fixed wording and symbol names of the update notice and button in one place. The
 * variables are inline, so all sources that include them share one object each.
 */
#pragma once

#include <QString>

namespace vt::UpdateStrings {

inline const QString updateAvailable = QStringLiteral("Update available");
inline const QString availableSymbol = QStringLiteral("arrow.down.circle.fill");
inline const QString busySymbol = QStringLiteral("hourglass");
// The prefixes end in a space because the version or percentage is appended directly.
inline const QString versionPrefix = QStringLiteral("Version ");
inline const QString notesSeparator = QStringLiteral(": ");
inline const QString updateNow = QStringLiteral("Update now");
inline const QString opensDownload = QStringLiteral("Opens the download");
inline const QString downloadingPrefix = QStringLiteral("Downloading… ");
inline const QString installing = QStringLiteral("Installing… Vellumtide will reopen.");
// Wraps the version together with the suffix below: for 2.1 the help reads "… 2.1. Click to update
// now."
inline const QString compactHelpPrefix = QStringLiteral("Update available: Vellumtide ");
inline const QString compactHelpSuffix = QStringLiteral(". Click to update now.");
inline const QString accessiblePrefix = QStringLiteral("Update Vellumtide to ");

}  // namespace vt::UpdateStrings
