#pragma once

#include "sessions/SessionTone.h"
#include "theme/BrandColor.h"

namespace vt {

// The brand token behind each colour role; defaultText is Brand::ink.
const BrandColor& sessionToneColor(SessionTone tone);

}  // namespace vt
