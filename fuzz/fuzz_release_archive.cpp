// A downloaded release unpacked into a staging folder: whatever the archive
// holds, nothing may appear beside the staging folder, and no link inside it
// may lead out of the bundle folder. The archive is built from structured
// input (fuzz/make_seeds.py writes the layout): tar entries of every type,
// with climbing, absolute and long names and link targets, in each tar
// format, then a few bytes overwritten, then gzip-compressed (or not).
#include "FuzzInput.h"
#include "update/ReleaseArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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

std::string gzipped(const std::string& rest) {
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

const char* const kLeads[] = {"Vellumtide/", "", "./", "/", "../", "Vellumtide/../", "./Vellumtide/", "Vellumtide//"};
const char* const kParts[] = {"bin", "lib", "vellumtide", "..", ".", "a", "Vellumtide", "Info.json", "etc", "passwd"};

// A path: a lead ("Vellumtide/", "../", "/", ...) and up to four parts, each a
// common word, a long run of letters (past ustar's and old GNU's limits) or
// the input's own bytes.
std::string pathOf(FuzzInput& in) {
    std::string path = in.pick(kLeads);
    const size_t parts = static_cast<size_t>(in.below(5));
    for (size_t i = 0; i < parts; ++i) {
        const size_t choice = static_cast<size_t>(in.below(std::size(kParts) + 2));
        if (i > 0) path += '/';
        if (choice < std::size(kParts))
            path += kParts[choice];
        else if (choice == std::size(kParts))
            path += std::string(1 + in.below(400), 'l');
        else
            path += in.text(40);
    }
    return path;
}

la_ssize_t appendTo(archive*, void* out, const void* buffer, size_t length) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
}

struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

using SetFormat = int (*)(archive*);
const SetFormat kFormats[] = {archive_write_set_format_pax_restricted, archive_write_set_format_pax,
                              archive_write_set_format_gnutar, archive_write_set_format_ustar,
                              archive_write_set_format_v7tar};

// One entry: a file, folder, symbolic link, hard link (to an earlier entry or
// to any path), FIFO or device. An entry the format cannot hold is left out.
void writeEntry(FuzzInput& in, archive* writer, std::vector<std::string>& names) {
    enum Type { File, Folder, Symlink, Hardlink, Fifo, Device };
    const auto type = static_cast<Type>(in.below(6));
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    const std::string name = pathOf(in);
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_perm(entry.get(), static_cast<mode_t>(in.below(010000)));
    archive_entry_set_mtime(entry.get(), 1700000000, 0);
    std::string content;
    std::string target;
    switch (type) {
    case File:
        content = in.text(200);
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(content.size()));
        break;
    case Folder:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        break;
    case Symlink:
        target = pathOf(in);
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), target.c_str());
        break;
    case Hardlink: {
        const bool earlier = !in.flag() && !names.empty();
        target = earlier ? names[in.byte() % names.size()] : pathOf(in);
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink(entry.get(), target.c_str());
        break;
    }
    case Fifo:
        archive_entry_set_filetype(entry.get(), AE_IFIFO);
        break;
    case Device:
        archive_entry_set_filetype(entry.get(), AE_IFCHR);
        archive_entry_set_rdev(entry.get(), makedev(1, 3));
        break;
    }
    names.push_back(name);
    if (archive_write_header(writer, entry.get()) < ARCHIVE_WARN) return;
    if (!content.empty()) archive_write_data(writer, content.data(), content.size());
}

// The tar built entry by entry, then a few bytes overwritten at chosen
// offsets (a size, a type flag, a checksum that no writer would produce).
std::string tarOf(FuzzInput& in) {
    std::string out;
    std::unique_ptr<archive, WriterFree> writer(archive_write_new());
    in.pick(kFormats)(writer.get());
    const bool gzip = !in.flag();
    archive_write_add_filter_none(writer.get());
    archive_write_set_bytes_in_last_block(writer.get(), 1);
    if (archive_write_open(writer.get(), &out, nullptr, appendTo, nullptr) != ARCHIVE_OK) __builtin_trap();
    std::vector<std::string> names;
    const size_t count = 1 + static_cast<size_t>(in.below(16));
    for (size_t i = 0; i < count; ++i) writeEntry(in, writer.get(), names);
    archive_write_close(writer.get());
    const size_t patches = static_cast<size_t>(in.below(8));
    for (size_t i = 0; i < patches; ++i) {
        const size_t offset = static_cast<size_t>(in.below(1 << 16));
        const char value = static_cast<char>(in.byte());
        if (!out.empty()) out[offset % out.size()] = value;
    }
    return gzip ? gzipped(out) : out;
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
    FuzzInput in(data, size);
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
        out << tarOf(in);
    }
    // VT_FUZZ_DUMP=<file>: keep the archive, to turn a finding into a test.
    if (const char* dump = std::getenv("VT_FUZZ_DUMP")) fs::copy_file(archive, dump, fs::copy_options::overwrite_existing);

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
