/*
 * Finds the files worth reading in the given locations and hands them to ChatExportReader. read()
 * first has files() walk the locations with one Walker, which recurses through folders and gathers
 * paths, plus a flag that tells whether a limit cut the walk short. Regular files that can be
 * opened then go on in walk order, and the flag becomes a note on the result. The stop token is
 * checked along the way, and a stop leaves by exception.
 */
#include "chats/ChatReader.h"

#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"
#include "chats/ChatReadStopped.h"
#include "text/EcmaString.h"

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

namespace vt {

namespace {

namespace fs = std::filesystem;

enum class Kind { Missing, Folder, File, Other };

// What is at the path, following a symbolic link to a file. Inside the dropped
// tree a link to a folder counts as Other so that the walk never leaves it; a
// dropped location that is such a link is what the user meant, so it is followed.
Kind kindOf(const fs::path& path, bool followFolderLink) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return Kind::Missing;
    bool link = S_ISLNK(st.st_mode);
    // For a link this second call overwrites `st` with the target's details, so the tests below
    // judge the target. A dangling link ends as Missing.
    if (link && ::stat(path.c_str(), &st) != 0) return Kind::Missing;
    if (S_ISDIR(st.st_mode)) return link && !followFolderLink ? Kind::Other : Kind::Folder;
    if (S_ISREG(st.st_mode)) return Kind::File;
    return Kind::Other;
}

// Paths compare as texts by Unicode canonical order: the NFC forms' code points.
std::string sortKey(const fs::path& path) {
    std::u16string text = EcmaString::fromUtf8(path.native());
    icu::UnicodeString unicode(false, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return path.native();
    icu::UnicodeString normalized = nfc->normalize(unicode, status);
    if (U_FAILURE(status)) return path.native();
    std::string key;
    // UTF-8 byte order is code point order, so plain string comparison of keys is enough. An "é"
    // written as one code point and as "e" plus U+0301 gives the same key.
    normalized.toUTF8String(key);
    return key;
}

// A folder of very many entries is listed whole before the walk's cap applies:
// the listing stops with the read.
std::vector<fs::path> sortedEntries(const fs::path& folder, const std::stop_token& stop) {
    std::vector<std::pair<std::string, fs::path>> keyed;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return {};
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) return {};
        ChatReadStopped::throwIfRequested(stop);
        keyed.emplace_back(sortKey(it->path()), it->path());
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // Names that differ only in normalization have equal keys; the raw bytes then decide,
        // which keeps the order the same on every run.
        return a.first != b.first ? a.first < b.first : a.second.native() < b.second.native();
    });
    std::vector<fs::path> out;
    out.reserve(keyed.size());
    for (auto& [key, path] : keyed) out.push_back(std::move(path));
    return out;
}

class Walker {
public:
    explicit Walker(std::stop_token stop) : stop_(std::move(stop)) {}

    ChatReader::Walk walk;

    void visit(const fs::path& path, int depth) {
        ChatReadStopped::throwIfRequested(stop_);
        // The count spans all locations of one walk and includes missing paths and files of no
        // use: the 2,001st path sets the flag and is not examined.
        if (visited_ >= ChatReader::kMaxEntries) {
            walk.incomplete = true;
            return;
        }
        ++visited_;
        Kind kind = kindOf(path, depth == 0);
        if (kind == Kind::Folder) {
            // With a limit of 4, the folder drop/a/b/c at depth 3 is opened and its files at depth
            // 4 can be kept, but a folder at depth 4 stays closed and marks the walk incomplete.
            if (depth >= ChatReader::kMaxDepth) {
                walk.incomplete = true;
                return;
            }
            for (const auto& entry : sortedEntries(path, stop_)) visit(entry, depth + 1);
        } else if (kind == Kind::File) {
            std::string name = path.filename().native();
            // A name such as "._chat.json" would pass isUseful(), so it has to be dropped before
            // that test.
            if (name.rfind("._", 0) == 0) return;
            if (ChatReader::isUseful(name)) walk.files.push_back(path);
        }
    }

private:
    std::stop_token stop_;
    size_t visited_ = 0;
};

bool isReadableRegularFile(const fs::path& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer. The type is then read
    // from the descriptor, so it describes what was really opened even if the path changed after
    // the walk.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

// std::filesystem gives no extension for the bare name ".zip", so this is false there while
// endsWithZip() is true; read() relies on that difference.
bool isZipName(const fs::path& path) {
    std::string extension = path.extension().native();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".zip";
}

bool endsWithZip(std::u16string_view name) { return EcmaString::endsWithAsciiCaseless(name, u".zip"); }

// A dropped link to a folder counts as the folder it names.
bool isFolderItself(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<ExportGuide> ChatReader::guides() const { return ExportGuide::all(); }

bool ChatReader::isUseful(const std::string& lastComponent) {
    // Compiled once, at the first call, then shared by all threads, while each call makes its own
    // matcher. If compiling fails, the pattern stays null and no name is accepted.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString(u"\\.(zip|json|md|markdown)$|^MyActivity\\.html?$"), UREGEX_CASE_INSENSITIVE,
            parseError, status));
        return U_SUCCESS(status) ? std::move(compiled) : nullptr;
    }();
    if (!pattern) return false;
    std::u16string text = EcmaString::fromUtf8(lastComponent);
    icu::UnicodeString subject(false, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
    if (U_FAILURE(status)) return false;
    // find() may match anywhere in the name, so the anchors decide: "chat.JSON" matches by its
    // ending, but "Old MyActivity.html" fails because that form must start the name.
    bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

ChatReader::Walk ChatReader::files(const std::vector<fs::path>& locations, std::stop_token stop) {
    Walker walker(std::move(stop));
    // One walker serves all locations, so they share the entry cap; a location given twice is
    // visited twice.
    for (const auto& location : locations) walker.visit(location, 0);
    return walker.walk;
}

ChatRead ChatReader::read(const std::vector<fs::path>& locations, std::stop_token stop) const {
    Walk walk = files(locations, stop);
    bool folderGiven = std::any_of(locations.begin(), locations.end(), isFolderItself);

    if (walk.files.empty()) {
        ChatRead read;
        read.ok = false;
        if (folderGiven) {
            read.error = "There are no .zip, .json or .md files in what you dropped.";
            if (walk.incomplete) *read.error += std::string(" ") + kCutOffNote;
        } else {
            read.error = "Choose the ZIP from the app's data export, or the .json or .md files inside it.";
        }
        return read;
    }

    std::vector<ChatFile> files;
    for (const auto& path : walk.files) {
        ChatReadStopped::throwIfRequested(stop);
        // A file that has vanished since the walk or cannot be opened is passed over without an
        // error, and the others are still read.
        if (!isReadableRegularFile(path)) continue;
        ChatFile file;
        file.name = EcmaString::fromUtf8(path.filename().native());
        file.path = path;
        // ".zip" alone is a hidden name without an extension: its bytes go
        // over as text, and text never opens as an archive.
        file.asText = endsWithZip(file.name) && !isZipName(path);
        files.push_back(std::move(file));
    }

    ChatRead read = ChatExportReader(parsers_).read(files, std::move(stop));
    if (walk.incomplete) read.note = std::string(kCutOffNote) + (read.note ? " " + *read.note : std::string());
    return read;
}

}  // namespace vt
