#pragma once

#include <filesystem>
#include <optional>

namespace vt {

// Keeps a file that could not be decoded, so that nothing written later
// replaces what the user may still want back.
class CorruptFile {
public:
    static constexpr const char* suffix = ".corrupt";

    // Renames `file` to "<file>.corrupt-<UTC time>" (with "-2", "-3", ... when
    // that name is taken; an older copy is never replaced). The new path, or
    // nothing when the file could not be moved.
    static std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file);
};

}  // namespace vt
