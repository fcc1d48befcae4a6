#pragma once

#include "theme/PlatformIconPath.h"

#include <QHash>
#include <QString>

namespace vt {

// The logos of the platforms. A platform without a mark here draws its symbol.
// Path data from the simple-icons project (CC0 1.0); see NOTICE.
class PlatformIconPaths {
public:
    static const QHash<QString, PlatformIconPath>& all();
};

} // namespace vt
