#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vt {

// Replaces a small private file in one step: the bytes go to a 0600 temporary
// file beside it, which is flushed to disk and renamed over the target, then
// the folder is flushed. A crash or a full disk leaves the old file or the new
// one, never a torn one, and a failed write leaves no temporary file behind.
class AtomicFile {
public:
    // `temporaryName` names the temporary file inside the target's folder; when
    // absent a unique ".<name>-XXXXXX" is made.
    static bool replace(const std::filesystem::path& target, std::string_view bytes,
                        const std::optional<std::string>& temporaryName = std::nullopt);
};

}  // namespace vt
