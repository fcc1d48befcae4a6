#pragma once

#include <string>

namespace vt {

// Application-wide constants shared by every user of the service.
namespace AppInfo {

// The application's version ("0.1.0" when the build gives none).
std::string version();

inline constexpr const char* versionHeader = "x-vellumtide-desktop-version";
// The public OAuth client id and redirect address of the sign-in flow.
inline constexpr const char* clientId = "vellumtide-desktop";
inline constexpr const char* redirectURI = "vellumtide://auth/callback";
inline constexpr const char* callbackScheme = "vellumtide";

// The service origin, "https://" and the host, no trailing "/". A build
// setting, never a user setting.
std::string baseURL();

}  // namespace AppInfo

}  // namespace vt
