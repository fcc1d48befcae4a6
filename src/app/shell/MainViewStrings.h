/*
 * Holds the badge and the sentence that the demo strip shows.
 */
#pragma once

#include <QString>

namespace vt::MainViewStrings {

inline const QString demoBadge = QStringLiteral("DEMO");
inline const QString demoText = QStringLiteral("Your real sessions, sample dashboard. Nothing is sent.");

}  // namespace vt::MainViewStrings
