#pragma once

#include "theme/PlatformIconPath.h"

#include <QHash>
#include <QString>

namespace vt {

// The logos of the browsers the extension runs in.
// Path data from the simple-icons project (CC0 1.0); see NOTICE.
class BrowserIconPaths {
public:
    static const QHash<QString, PlatformIconPath>& all();
};

} // namespace vt
