// A downloaded release unpacked into a staging folder: whatever the archive
// holds, nothing may appear beside the staging folder, and no link inside it
// may lead out of the bundle folder.
#include "update/ReleaseArchive.h"

#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

void makeWritable(const fs::path& folder) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
}

const fs::path& base() {
    // Kept alive past static destruction: the clean-up at exit still needs it.
    static const fs::path& path = *new fs::path([] {
        fs::path made = fs::temp_directory_path() / ("vt-fuzz-release-" + std::to_string(::getpid()));
        fs::create_directories(made);
        std::atexit([] {
            std::error_code ignored;
            makeWritable(base());
            fs::remove_all(base(), ignored);
        });
        return fs::canonical(made);
    }());
    return path;
}

// Input byte 0 even: the rest is a tar that gets gzip-compressed here, so the
// fuzzer works on tar structure; odd: the rest is written as it stands.
std::string archiveBytes(const uint8_t* data, size_t size) {
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) return rest;
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) __builtin_trap();
    std::string out(deflateBound(&stream, rest.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
    stream.avail_in = static_cast<uInt>(rest.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) __builtin_trap();
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

bool inside(const fs::path& path, const fs::path& folder) {
    const auto rel = path.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

// Where a link ends, dangling or not (weakly_canonical stops at a dangling
// last link, which is exactly the kind that may point outside).
std::optional<fs::path> whereLinkLeads(fs::path path) {
    std::error_code error;
    for (int hop = 0; hop < 40; ++hop) {
        if (!fs::is_symlink(path, error)) return path.lexically_normal();
        const fs::path target = fs::read_symlink(path, error);
        if (error) return std::nullopt;
        path = fs::weakly_canonical(path.parent_path() / target, error);
        if (error) return std::nullopt;
    }
    return std::nullopt;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const fs::path archive = base() / "release.tar.gz";
    const fs::path staging = base() / "staging";
    const fs::path beside = base() / "beside";
    makeWritable(base());
    fs::remove_all(staging);
    fs::remove_all(beside);
    fs::create_directories(staging);
    fs::create_directories(beside);
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out << archiveBytes(data, size);
    }

    try {
        vt::ReleaseArchive::unpack(archive, staging);
    } catch (const vt::ReleaseArchive::Error&) {
    }

    for (const auto& item : fs::directory_iterator(base())) {
        const auto name = item.path().filename();
        if (name != "release.tar.gz" && name != "staging" && name != "beside") __builtin_trap();
    }
    if (!fs::is_empty(beside)) __builtin_trap();
    for (const auto& item : fs::directory_iterator(staging))
        if (item.path().filename() != vt::ReleaseArchive::rootFolder) __builtin_trap();

    const fs::path bundle = staging / vt::ReleaseArchive::rootFolder;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(staging, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_symlink(error)) continue;
        const auto resolved = whereLinkLeads(it->path());
        if (!resolved) continue;  // a loop of links leads nowhere
        if (!inside(*resolved, bundle) && *resolved != bundle) __builtin_trap();
    }
    return 0;
}
