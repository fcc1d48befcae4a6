#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vt::test {

// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes a file below the folder (parents created) and returns its path.
    std::filesystem::path write(std::string_view relativePath, std::string_view content) const;
    // The whole content of a file, or empty when it cannot be read.
    static std::string read(const std::filesystem::path& file);

private:
    std::filesystem::path path_;
};

}  // namespace vt::test
