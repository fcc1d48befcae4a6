#pragma once

#include "sessions/SessionCells.h"
#include "sessions/SessionTone.h"
#include "theme/BrandColor.h"

namespace vt {

class Badge;

// The brand token behind each colour role; defaultText is Brand::ink.
const BrandColor& sessionToneColor(SessionTone tone);

// Gives a badge widget the colours of an eligibility badge: filled, or
// outlined in its text colour when the badge has no fill.
void applySessionBadgeColors(Badge& widget, const SessionCells::Badge& badge);

}  // namespace vt
