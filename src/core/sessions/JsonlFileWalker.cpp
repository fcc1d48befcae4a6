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

// One folder on the walk's stack, its wanted entries read and sorted. Only the
// folder being listed holds a descriptor: the ones above it are closed and
// opened again on the way back, so the depth of a tree never runs the process
// out of descriptors.
struct Folder {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    size_t pathLength = 0;  // the folder's own path is path[0, pathLength)
    std::string names;
    std::vector<Entry> entries;
    size_t next = 0;

    std::string_view name(const Entry& entry) const { return {names.data() + entry.offset, entry.length}; }
    const char* cName(const Entry& entry) const { return names.data() + entry.offset; }
    bool done() const { return next == entries.size(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool isAt(int otherFd) const {
        struct stat status;
        return fstat(otherFd, &status) == 0 && status.st_dev == device && status.st_ino == inode;
    }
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
void readEntries(Folder& folder, DIR* stream)
{
    int fd = dirfd(stream);
    while (const dirent* entry = readdir(stream)) {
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

// Takes over fd (closing it on failure) and lists the folder.
bool openFolder(Folder& folder, int fd, size_t pathLength)
{
    if (fd < 0) return false;
    struct stat status;
    // The listing gets a descriptor of its own, which closedir takes with it.
    const int listing = fstat(fd, &status) == 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    DIR* stream = listing >= 0 ? fdopendir(listing) : nullptr;
    if (stream == nullptr) {
        if (listing >= 0) close(listing);
        close(fd);
        return false;
    }
    folder.fd = fd;
    folder.device = status.st_dev;
    folder.inode = status.st_ino;
    folder.pathLength = pathLength;
    readEntries(folder, stream);
    closedir(stream);
    return true;
}

// Opens the folder at path[rootLength + 1, pathLength) below the root one
// component at a time, never through a link.
int openBelowRoot(int rootFd, const std::string& path, size_t rootLength, size_t pathLength)
{
    int fd = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    size_t start = rootLength + 1;
    while (fd >= 0 && start < pathLength) {
        size_t end = path.find('/', start);
        if (end == std::string::npos || end > pathLength) end = pathLength;
        const std::string component = path.substr(start, end - start);
        const int child = openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = child;
        start = end + 1;
    }
    return fd;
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

// Gives the parent its descriptor back on leaving a child: through the
// child's "..", or, when that is no longer the parent (the tree was moved
// meanwhile), from the root by name. A parent that cannot be found again ends
// early rather than be listed in the wrong place.
void reopenParent(Folder& parent, const Folder& child, int rootFd, const std::string& path, size_t rootLength)
{
    if (parent.fd >= 0) return;
    int fd = child.fd >= 0 ? openat(child.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd >= 0 && !parent.isAt(fd)) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        fd = openBelowRoot(rootFd, path, rootLength, parent.pathLength);
        if (fd >= 0 && !parent.isAt(fd)) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) parent.next = parent.entries.size();
    parent.fd = fd;
}

}  // namespace

std::vector<JsonlFileWalker::File> JsonlFileWalker::list(const std::filesystem::path& root)
{
    std::vector<File> files;
    const std::string& rootText = root.native();
    if (rootText.empty() || !isValidUtf8(rootText)) return files;

    std::string path = rootPath(root);
    const size_t rootLength = path.size();
    const int rootFd = open(rootText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return files;
    std::vector<Folder> stack(1);
    if (!openFolder(stack[0], fcntl(rootFd, F_DUPFD_CLOEXEC, 0), path.size())) {
        close(rootFd);
        return files;
    }

    while (!stack.empty()) {
        Folder& folder = stack.back();
        if (folder.done()) {
            Folder finished = std::move(stack.back());
            stack.pop_back();
            if (!stack.empty()) reopenParent(stack.back(), finished, rootFd, path, rootLength);
            finished.close();
            continue;
        }
        const Entry& entry = folder.entries[folder.next++];
        const char* name = folder.cName(entry);
        path.resize(folder.pathLength);
        path.push_back('/');
        path.append(folder.name(entry));
        if (!entry.isFolder) {
            files.push_back(describe(folder.fd, name, path));
            continue;
        }
        // O_NOFOLLOW: should the folder have been swapped for a link since it
        // was listed, the link is still not followed.
        int childFd = openat(folder.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        Folder child;
        if (openFolder(child, childFd, path.size())) {
            folder.close();  // before the push, which may move the stack
            stack.push_back(std::move(child));
        }
    }
    close(rootFd);
    return files;
}

}  // namespace vt
