#include "update/ReleaseArchive.h"

#include "text/TextPieces.h"

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

namespace {

using Kind = ReleaseArchive::Error::Kind;

struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

// The entry's path relative to the archive root, or nothing when it is
// absolute, climbs with "..", or is not inside the bundle folder. An empty
// list is the archive root itself ("./").
std::optional<std::vector<std::string>> bundlePath(const char* name)
{
    if (!name || name[0] == '/')
        return std::nullopt;
    std::vector<std::string> kept;
    for (const std::string& part : TextPieces::nonEmpty(name, '/')) {
        if (part == "..")
            return std::nullopt;
        if (part != ".")
            kept.push_back(part);
    }
    if (!kept.empty() && kept.front() != ReleaseArchive::rootFolder)
        return std::nullopt;
    return kept;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts)
        path += (path.empty() ? "" : "/") + part;
    return path;
}

// A symbolic link may point anywhere inside the bundle folder, by a relative
// path; never at an absolute path or above the bundle. ".." may only lead the
// target: after a name it would climb from wherever that name leads, and the
// name may be another link of the archive ("a -> .", "b -> a/.."), so the
// text alone would no longer say where the link ends.
bool linkStaysInside(const std::vector<std::string>& entry, const char* target)
{
    if (!target || target[0] == '\0' || target[0] == '/')
        return false;
    std::vector<std::string> at(entry.begin(), entry.end() - 1);  // the link's own folder
    bool descended = false;
    for (const std::string& part : TextPieces::nonEmpty(target, '/')) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (descended || at.size() <= 1)
                return false;
            at.pop_back();
        } else {
            at.push_back(part);
            descended = true;
        }
    }
    return !at.empty() && at.front() == ReleaseArchive::rootFolder;
}

[[noreturn]] void fail(Kind kind, const std::string& what)
{
    throw ReleaseArchive::Error(kind, what);
}

// Checks one entry and rewrites its names to land under `destination`.
// Returns false for the archive root entry, which is skipped.
bool prepareEntry(archive_entry* entry, const std::filesystem::path& destination)
{
    auto path = bundlePath(archive_entry_pathname(entry));
    if (!path)
        fail(Kind::Unsafe, "entry outside the bundle folder");
    if (path->empty())
        return false;
    const char* hardlink = archive_entry_hardlink(entry);
    if (hardlink) {
        auto target = bundlePath(hardlink);
        if (!target || target->empty())
            fail(Kind::Unsafe, "hard link outside the bundle folder");
        const std::filesystem::path linked = destination / joined(*target);
        // A hard link to one of the archive's symbolic links would copy that
        // link into another folder, where its relative target leads elsewhere.
        std::error_code error;
        if (std::filesystem::symlink_status(linked, error).type() != std::filesystem::file_type::regular)
            fail(Kind::Unsafe, "hard link to something other than a file");
        archive_entry_set_hardlink(entry, linked.c_str());
    } else {
        switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
        case AE_IFDIR:
            break;
        case AE_IFLNK:
            if (!linkStaysInside(*path, archive_entry_symlink(entry)))
                fail(Kind::Unsafe, "symbolic link leaving the bundle folder");
            break;
        default:
            fail(Kind::Unsafe, "special file in the archive");
        }
    }
    archive_entry_set_pathname(entry, (destination / joined(*path)).c_str());
    // At most rwxr-xr-x: no set-id or sticky bits from a download, and nothing
    // that lets another user change the installed program.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
    return true;
}

void copyData(archive* reader, archive* writer)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return;
        if (status < ARCHIVE_WARN)
            fail(Kind::Unreadable, "damaged archive");
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
            fail(Kind::Unreadable, "cannot write a file");
    }
}

}  // namespace

void ReleaseArchive::unpack(const std::filesystem::path& archivePath, const std::filesystem::path& destination)
{
    // A destination without symbolic links in its own path, so that the
    // secure-symlinks check below only ever sees links the archive made.
    const std::filesystem::path root = std::filesystem::canonical(destination);

    std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    std::unique_ptr<archive, WriterFree> writer(archive_write_disk_new());
    if (!reader || !writer)
        fail(Kind::Unreadable, "out of memory");
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_gzip(reader.get());
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK)
        fail(Kind::Unreadable, "cannot open the archive");

    archive_entry* entry = nullptr;
    for (;;) {
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            fail(Kind::Unreadable, "damaged archive");
        if (!prepareEntry(entry, root))
            continue;
        // Names and link targets are vetted above, so a refusal here is the
        // disk's (full, read-only) rather than the archive's.
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            fail(Kind::Unreadable, "cannot write an entry");
        if (archive_entry_size(entry) > 0)
            copyData(reader.get(), writer.get());
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            fail(Kind::Unreadable, "cannot finish an entry");
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        fail(Kind::Unreadable, "cannot finish unpacking");
}

}  // namespace vt
