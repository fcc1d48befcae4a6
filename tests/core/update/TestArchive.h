#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vt::test {

// Writes .tar.gz files entry by entry, including the hostile ones a real
// packer would never make ("../" names, absolute names, escaping links).
class TestArchive {
public:
    struct Entry {
        enum class Type { File, Folder, Symlink, Hardlink, Fifo };
        std::string name;
        Type type = Type::File;
        std::string content;  // file content, or the link target
        int mode = 0644;
    };

    static Entry file(std::string name, std::string content, int mode = 0644);
    static Entry folder(std::string name);
    static Entry symlink(std::string name, std::string target);

    // The entries of a bundle folder "Vellumtide/" whose bin/vellumtide writes
    // "started-<version>" beside the installed bundle when it runs.
    static std::vector<Entry> bundle(const std::string& version,
                                     const std::string& id = "com.vellumtide.desktop");

    static void write(const std::filesystem::path& archive, const std::vector<Entry>& entries);

    // The same bundle as real files below `parent` (parent/Vellumtide/...).
    static std::filesystem::path makeBundle(const std::filesystem::path& parent, const std::string& version);

    // The launcher text that bundle() and makeBundle() put in bin/vellumtide:
    // "--version" prints "Vellumtide <version>"; otherwise it notes its start.
    static std::string launcher(const std::string& version);

    // Each entry's name and permission bits, in archive order.
    static std::vector<std::pair<std::string, int>> modes(const std::filesystem::path& archive);
};

}  // namespace vt::test
