#pragma once

namespace vt {

// The colour roles the Sessions page's presenters hand to its widgets, which
// resolve them to brand tokens at paint time.
enum class SessionTone { defaultText, ink, mutedText, warn, good, danger, muted, goodSoft, warnSoft };

}  // namespace vt
