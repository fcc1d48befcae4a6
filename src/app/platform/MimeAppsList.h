#pragma once

#include <QString>

#include <optional>

namespace vt {

// The user's default applications (mimeapps.list under $XDG_CONFIG_HOME), as
// "xdg-mime default" edits it: one "<type>=<entry>" line in the
// [Default Applications] group, every other line left exactly as it was.
class MimeAppsList {
public:
    static constexpr auto group = "[Default Applications]";

    // The file's text with `entry` as the default for `type`, or nothing when
    // it already is (it is the first of the listed entries). A missing group is
    // added at the end; a missing key goes after the group's last line.
    static std::optional<QString> withDefault(const QString& text, const QString& type, const QString& entry);

    // The first entry named for `type` in [Default Applications], if any.
    static std::optional<QString> defaultFor(const QString& text, const QString& type);
};

}  // namespace vt
