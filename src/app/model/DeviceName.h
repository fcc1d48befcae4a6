#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// The name this computer is known by, sent with a sign-in so the user can tell
// devices apart: the pretty host name of systemd's machine-info file, else the
// host name, else "computer".
namespace DeviceName {

inline constexpr const char* fallback = "computer";

// Reads /etc/machine-info and the host name (blocking: call it on a worker).
std::string current();
// The same rule over given inputs.
std::string choose(const std::optional<std::string>& machineInfo, const std::optional<std::string>& hostName);
// PRETTY_HOSTNAME of a machine-info text (shell-style assignments, the value
// possibly quoted); absent when missing or blank.
std::optional<std::string> prettyHostName(std::string_view machineInfo);

}  // namespace DeviceName

}  // namespace vt
