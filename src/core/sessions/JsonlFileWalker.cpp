#include "sessions/JsonlFileWalker.h"

#include "text/Utf8.h"

#include <algorithm>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {
namespace {

bool isValidUtf8(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        Utf8::Scalar scalar = Utf8::decode(text, pos);
        // A malformed sequence decodes as a one-byte replacement character.
        if (scalar.value == Utf8::kReplacement && scalar.length == 1) return false;
        pos += scalar.length;
    }
    return true;
}

// The extension must be exactly "jsonl": "a.JSONL" and "a.jsonl.bak" are not
// session files. Hidden names never get here, so a stem is always present.
bool isJsonlName(std::string_view name)
{
    constexpr std::string_view suffix = ".jsonl";
    return name.size() > suffix.size() && name.ends_with(suffix);
}

Instant modificationTime(const struct stat& status)
{
    using namespace std::chrono;
    return Instant{floor<microseconds>(seconds{status.st_mtim.tv_sec} + nanoseconds{status.st_mtim.tv_nsec})};
}

struct Entry {
    uint32_t offset;  // into Folder::names
    uint32_t length;
    bool isFolder;
};

// One open folder on the walk's stack, its wanted entries read and sorted.
struct Folder {
    DIR* stream = nullptr;
    size_t pathLength = 0;  // the folder's own path is path[0, pathLength)
    std::string names;
    std::vector<Entry> entries;
    size_t next = 0;

    std::string_view name(const Entry& entry) const { return {names.data() + entry.offset, entry.length}; }
    const char* cName(const Entry& entry) const { return names.data() + entry.offset; }
};

enum class Kind { folder, file, other };

Kind kindOf(int folderFd, const char* name, unsigned char type)
{
    if (type == DT_UNKNOWN) {
        // Some file systems do not fill d_type; ask about the entry itself,
        // never a link's target.
        struct stat status;
        if (fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return Kind::other;
        if (S_ISDIR(status.st_mode)) return Kind::folder;
        return S_ISREG(status.st_mode) ? Kind::file : Kind::other;
    }
    if (type == DT_DIR) return Kind::folder;
    return type == DT_REG ? Kind::file : Kind::other;
}

void addEntry(Folder& folder, std::string_view name, bool isFolder)
{
    folder.entries.push_back({static_cast<uint32_t>(folder.names.size()), static_cast<uint32_t>(name.size()), isFolder});
    folder.names.append(name);
    folder.names.push_back('\0');  // openat and fstatat take C strings
}

// Reads the entries worth keeping: visible subfolders and visible *.jsonl
// regular files, both with UTF-8 names. A read error ends the folder early.
void readEntries(Folder& folder)
{
    int fd = dirfd(folder.stream);
    while (const dirent* entry = readdir(folder.stream)) {
        const char* name = entry->d_name;
        if (name[0] == '.') continue;  // hidden, and "." and ".."
        std::string_view nameView{name};
        Kind kind = kindOf(fd, name, entry->d_type);
        if (kind == Kind::folder) {
            if (isValidUtf8(nameView)) addEntry(folder, nameView, true);
        } else if (kind == Kind::file) {
            if (isJsonlName(nameView) && isValidUtf8(nameView)) addEntry(folder, nameView, false);
        }
    }
    std::sort(folder.entries.begin(), folder.entries.end(), [&folder](const Entry& a, const Entry& b) {
        return folder.name(a) < folder.name(b);
    });
}

bool openFolder(Folder& folder, int fd, size_t pathLength)
{
    if (fd < 0) return false;
    folder.stream = fdopendir(fd);
    if (folder.stream == nullptr) {
        close(fd);
        return false;
    }
    folder.pathLength = pathLength;
    readEntries(folder);
    return true;
}

JsonlFileWalker::File describe(int folderFd, const char* name, const std::string& path)
{
    JsonlFileWalker::File file{path};
    struct stat status;
    if (fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        file.modified = modificationTime(status);
        file.byteSize = static_cast<int64_t>(status.st_size);
    }
    return file;
}

std::string rootPath(const std::filesystem::path& root)
{
    std::string path = root.native();
    // Children are joined with "/", so a trailing one would double up ("/" becomes "").
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::vector<JsonlFileWalker::File> JsonlFileWalker::list(const std::filesystem::path& root)
{
    std::vector<File> files;
    const std::string& rootText = root.native();
    if (rootText.empty() || !isValidUtf8(rootText)) return files;

    std::string path = rootPath(root);
    std::vector<Folder> stack(1);
    if (!openFolder(stack[0], open(rootText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), path.size()))
        return files;

    while (!stack.empty()) {
        Folder& folder = stack.back();
        if (folder.next == folder.entries.size()) {
            closedir(folder.stream);
            stack.pop_back();
            continue;
        }
        const Entry& entry = folder.entries[folder.next++];
        const char* name = folder.cName(entry);
        path.resize(folder.pathLength);
        path.push_back('/');
        path.append(folder.name(entry));
        int fd = dirfd(folder.stream);
        if (!entry.isFolder) {
            files.push_back(describe(fd, name, path));
            continue;
        }
        // O_NOFOLLOW: should the folder have been swapped for a link since it
        // was listed, the link is still not followed.
        int childFd = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        Folder child;
        if (openFolder(child, childFd, path.size())) stack.push_back(std::move(child));
    }
    return files;
}

}  // namespace vt
