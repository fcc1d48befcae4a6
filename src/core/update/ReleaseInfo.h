#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// One release as the update manifest describes it.
struct ReleaseInfo {
    std::string version;                      // dotted numbers, optional "-" suffix
    std::string url;                          // the release archive (text that parses as a URL)
    std::optional<std::string> notes;
    std::optional<std::string> sha256;        // hex digest of the archive
    std::optional<int64_t> size;              // archive bytes; the installer requires it and stops there
    std::optional<std::string> published_at;  // not used
    // Ed25519 signature (hex) over the release statement; older manifests lack it.
    std::optional<std::string> signature;

    // Reads a manifest by the service's reply rules. Throws DecodingError when
    // the text is not a JSON object, lacks "version" or "url", holds a "url"
    // that is not a URL, or has a field of the wrong type.
    static ReleaseInfo decode(std::string_view json);

    friend bool operator==(const ReleaseInfo&, const ReleaseInfo&) = default;
};

}  // namespace vt
