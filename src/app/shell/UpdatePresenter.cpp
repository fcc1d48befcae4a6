/*
 * Builds the update texts from a release or a download fraction, joining the fixed pieces in
 * UpdateStrings with the changing part and keeping no state.
 */
#include "shell/UpdatePresenter.h"

#include "shell/UpdateStrings.h"

#include <algorithm>
#include <cmath>

namespace vt::UpdatePresenter {

QString versionLine(const ReleaseInfo& release) {
    QString line = UpdateStrings::versionPrefix + QString::fromStdString(release.version);
    if (release.notes && !release.notes->empty())
        line += UpdateStrings::notesSeparator + QString::fromStdString(*release.notes);
    return line;
}

QString downloadingText(double fraction) {
    // NaN and infinity count as 0 percent. The clamp comes before the cast because converting an
    // out-of-range double to int is undefined: 1.2 becomes 120, then 100.
    double percent = std::isfinite(fraction) ? std::trunc(fraction * 100.0) : 0.0;
    percent = std::clamp(percent, 0.0, 100.0);
    return UpdateStrings::downloadingPrefix + QString::number(static_cast<int>(percent)) + QStringLiteral("%");
}

QString compactHelp(const ReleaseInfo& release) {
    return UpdateStrings::compactHelpPrefix + QString::fromStdString(release.version) +
           UpdateStrings::compactHelpSuffix;
}

QString accessibleName(const ReleaseInfo& release) {
    return UpdateStrings::accessiblePrefix + QString::fromStdString(release.version);
}

}  // namespace vt::UpdatePresenter
