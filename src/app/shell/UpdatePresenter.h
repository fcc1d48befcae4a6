#pragma once

#include "update/ReleaseInfo.h"

#include <QString>

namespace vt {

// The texts of the update notice and button, without widgets.
namespace UpdatePresenter {

// "Version <v>", plus ": <notes>" only when the notes hold a character.
QString versionLine(const ReleaseInfo& release);
// "Downloading… <whole percent>%": the fraction's percentage with the
// fraction dropped (0.999 shows 99), clamped to 0..100.
QString downloadingText(double fraction);
QString compactHelp(const ReleaseInfo& release);
QString accessibleName(const ReleaseInfo& release);

}  // namespace UpdatePresenter

}  // namespace vt
