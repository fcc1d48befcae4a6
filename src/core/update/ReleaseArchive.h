#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vt {

// Unpacks a release (.tar.gz holding one folder "Vellumtide/") without letting
// any entry land outside the destination: no absolute names, no "..", no link
// that leads out of the bundle, nothing but folders, files and links, and no
// mode beyond 0755.
class ReleaseArchive {
public:
    class Error : public std::runtime_error {
    public:
        enum class Kind {
            Unreadable,  // not a gzip-compressed tar, or cut short
            Unsafe,      // an entry outside "Vellumtide/", a special file or an escaping link
        };
        Error(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    static constexpr const char* rootFolder = "Vellumtide";

    // Unpacks `archive` into the existing folder `destination`. Throws Error.
    static void unpack(const std::filesystem::path& archive, const std::filesystem::path& destination);
};

}  // namespace vt
