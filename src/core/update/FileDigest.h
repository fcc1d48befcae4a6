#pragma once

#include <filesystem>
#include <string>

namespace vt {

// SHA-256 of a file's bytes, read in chunks so that a large download does not
// weigh on memory.
class FileDigest {
public:
    // 64 lower-case hexadecimal digits. Throws std::filesystem::filesystem_error
    // when the file cannot be read.
    static std::string sha256Hex(const std::filesystem::path& file);
};

}  // namespace vt
