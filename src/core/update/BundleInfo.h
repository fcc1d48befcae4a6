#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vt {

// The "app-info.json" at the top of an application bundle: which application
// it is and which version. The installer compares it for the running bundle
// and for every release it unpacks.
struct BundleInfo {
    static constexpr const char* fileName = "app-info.json";
    // Our application id; packaging/app-info.json.in writes the same.
    static constexpr const char* applicationId = "com.vellumtide.desktop";

    std::string id;
    std::string version;

    // Nothing when the file is missing, unreadable, or lacks either text.
    static std::optional<BundleInfo> read(const std::filesystem::path& bundle);
};

}  // namespace vt
