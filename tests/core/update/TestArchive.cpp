/*
 * Builds gzip-compressed tar archives from lists of entries with libarchive, reads back their
 * names and permission bits, and lays out the same bundle as real files. Both forms of the bundle
 * take their program text from launcher(), so a packed and an unpacked copy behave alike when run.
 * write() puts names, modes and link targets into the headers just as the entries give them, which
 * lets a test pack paths that an unpacker has to refuse.
 */
#include "TestArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <stdexcept>

namespace vt::test {

namespace fs = std::filesystem;

TestArchive::Entry TestArchive::file(std::string name, std::string content, int mode)
{
    return Entry{std::move(name), Entry::Type::File, std::move(content), mode};
}

TestArchive::Entry TestArchive::folder(std::string name)
{
    return Entry{std::move(name), Entry::Type::Folder, "", 0755};
}

TestArchive::Entry TestArchive::symlink(std::string name, std::string target)
{
    return Entry{std::move(name), Entry::Type::Symlink, std::move(target), 0777};
}

std::string TestArchive::launcher(const std::string& version)
{
    // The start marker lands two levels above the program's folder: run as
    // /x/Vellumtide/bin/vellumtide, version 2.0.0 writes /x/started-2.0.0. The --version branch
    // exits before that, so merely asking for the version leaves no marker.
    return "#!/bin/sh\n"
           "if [ \"$1\" = --version ]; then echo 'Vellumtide " +
           version +
           "'; exit 0; fi\n"
           "here=$(dirname -- \"$0\")\n"
           "echo started > \"$here/../../started-" +
           version + "\"\n";
}

std::vector<std::pair<std::string, int>> TestArchive::modes(const fs::path& path)
{
    archive* reader = archive_read_new();
    archive_read_support_format_tar(reader);
    archive_read_support_filter_gzip(reader);
    if (archive_read_open_filename(reader, path.c_str(), 1 << 16) != ARCHIVE_OK) {
        archive_read_free(reader);
        throw std::runtime_error("cannot open the test archive");
    }
    std::vector<std::pair<std::string, int>> found;
    archive_entry* entry = nullptr;
    // The reader owns the entry and reuses it for the next header, so the name is copied into the
    // result at once and the entry is not freed here.
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK)
        found.emplace_back(archive_entry_pathname(entry), static_cast<int>(archive_entry_perm(entry)));
    archive_read_free(reader);
    return found;
}

std::vector<TestArchive::Entry> TestArchive::bundle(const std::string& version, const std::string& id)
{
    // Folders come before what they hold. Tests also reach the program by position, as entry 2, so
    // a new entry belongs after it.
    return {
        folder("Vellumtide/"),
        folder("Vellumtide/bin/"),
        file("Vellumtide/bin/vellumtide", launcher(version), 0755),
        file("Vellumtide/app-info.json", "{\"id\": \"" + id + "\", \"version\": \"" + version + "\"}"),
        symlink("Vellumtide/bin/current", "vellumtide"),
    };
}

void TestArchive::write(const fs::path& path, const std::vector<Entry>& entries)
{
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    if (archive_write_open_filename(writer, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("cannot create the test archive");
    for (const Entry& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        archive_entry_set_perm(entry, static_cast<mode_t>(item.mode));
        switch (item.type) {
        case Entry::Type::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The tar header goes out before the data and states its length, so the size must be
            // set before archive_write_header().
            archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
            break;
        case Entry::Type::Folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case Entry::Type::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.content.c_str());
            break;
        case Entry::Type::Hardlink:
            // A hard link is a regular file entry that also names a target. It has no size and no
            // data of its own.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, item.content.c_str());
            break;
        case Entry::Type::Fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
        }
        archive_write_header(writer, entry);
        // For links the content field is the target, already in the header, so only files write a
        // body.
        if (item.type == Entry::Type::File && !item.content.empty())
            archive_write_data(writer, item.content.data(), item.content.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the gzip stream, so the file is complete
    // once write() returns.
    archive_write_close(writer);
    archive_write_free(writer);
}

fs::path TestArchive::makeBundle(const fs::path& parent, const std::string& version)
{
    fs::path bundle = parent / "Vellumtide";
    fs::create_directories(bundle / "bin");
    std::ofstream(bundle / "bin" / "vellumtide") << launcher(version);
    // The temporary stream above closed at the end of its statement, so the text is on disk by
    // now. A new file isn't executable until this sets the bits.
    fs::permissions(bundle / "bin" / "vellumtide", fs::perms(0755));
    std::ofstream(bundle / "app-info.json") << "{\"id\": \"com.vellumtide.desktop\", \"version\": \"" << version
                                            << "\"}";
    return bundle;
}

}  // namespace vt::test
