/*
 * Supplies the version and service origin fixed at build time, with a fallback version and
 * trailing slashes removed.
 */
#include "service/AppInfo.h"

#include <string_view>

namespace vt::AppInfo {

std::string version() {
    constexpr std::string_view built = VT_VERSION;
    return built.empty() ? std::string("0.1.0") : std::string(built);
}

std::string baseURL() {
    std::string origin = VT_SERVICE_ORIGIN;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    return origin;
}

}  // namespace vt::AppInfo
