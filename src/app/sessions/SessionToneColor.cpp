/*
 * Maps the presenters' colour roles to brand colours and applies them to badge widgets. The
 * references returned point at the Brand tokens themselves, so no colour is copied or fixed here.
 */
#include "sessions/SessionToneColor.h"

#include "theme/Badge.h"
#include "theme/Brand.h"

namespace vt {

const BrandColor& sessionToneColor(SessionTone tone) {
    switch (tone) {
    case SessionTone::defaultText:
    case SessionTone::ink: return Brand::ink;
    case SessionTone::mutedText: return Brand::mutedText;
    case SessionTone::warn: return Brand::warn;
    case SessionTone::good: return Brand::good;
    case SessionTone::danger: return Brand::danger;
    case SessionTone::muted: return Brand::muted;
    case SessionTone::goodSoft: return Brand::goodSoft;
    case SessionTone::warnSoft: return Brand::warnSoft;
    }
    return Brand::ink;
}

void applySessionBadgeColors(Badge& widget, const SessionCells::Badge& badge) {
    const BrandColor& text = sessionToneColor(badge.foreground);
    // Without a fill the text colour is passed for both, and the outline is switched on to match.
    widget.setColors(text, badge.background ? sessionToneColor(*badge.background) : text);
    widget.setOutlined(!badge.background);
    widget.setEdged(badge.edged);
}

}  // namespace vt
