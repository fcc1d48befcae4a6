#pragma once

#include <QString>

namespace vt {

// Paths as people read them: the home folder written as "~".
class HomePath {
public:
    // Replaces each occurrence of `home` that spans whole path components
    // (followed by "/" or the end) with "~". A home of "/" or an empty home
    // changes nothing, so that a path never turns into a string of tildes.
    static QString abbreviate(const QString& path, QString home);
};

}  // namespace vt
