#include "chats/ChatZipArchive.h"

#include "chats/ChatZipLayout.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace vt {

namespace {

constexpr uint8_t kOpsysDos = 0;
constexpr uint8_t kOpsysUnix = 3;
constexpr uint32_t kDosDirectory = 0x10;

bool folderByAttributes(zip* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    if (opsys == kOpsysDos) return (attributes & kDosDirectory) != 0;
    if (opsys == kOpsysUnix) return ((attributes >> 16) & S_IFMT) == S_IFDIR;
    return false;
}

// Whether a stored size and a stated size can belong to one entry: stored
// data are the entry's bytes, and deflate packs at most kMaxDeflateRatio to one.
// Other methods (and encrypted entries) are left to the reader.
bool sizesAgree(const zip_stat_t& st) {
    constexpr zip_uint16_t kNone = ZIP_EM_NONE;
    if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE) || !(st.valid & ZIP_STAT_COMP_METHOD)) return true;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != kNone) return true;
    if (st.comp_method == ZIP_CM_STORE) return st.size == st.comp_size;
    if (st.comp_method == ZIP_CM_DEFLATE) return st.size / ChatZipArchive::kMaxDeflateRatio <= st.comp_size;
    return true;
}

// The layout of the directory libzip will read, when it is sound: refused
// before libzip reads anything, and before anything is inflated, are entries
// that share or overlap their data (one entry read many times over), that
// reach into the directory or past the end, and end records that name more
// than one directory.
std::optional<ChatZipLayout> soundLayout(const ChatZipLayout::ReadAt& readAt, uint64_t size) {
    std::optional<ChatZipLayout> layout = ChatZipLayout::read(readAt, size);
    if (layout && !layout->disjoint()) return std::nullopt;
    return layout;
}

class EntrySource final : public ChatByteSource {
public:
    // `sound`: where the entry's index goes once a read ends it soundly.
    EntrySource(zip* archive, ChatZipArchive::Entry entry, ChatReadCeiling& ceiling, std::set<uint64_t>& sound)
        : archive_(archive), entry_(std::move(entry)), ceiling_(ceiling), sound_(sound) {}

    // Every pass counts against the ceiling: its opening and each byte it
    // inflates; the end comes only at exactly the stated size, so a stated
    // size that lies is damage.
    EcmaJson::Reader open() const override {
        // A pass may read the entry whole, so what it states is what it may take.
        const uint64_t most = ChatReadCeiling::kOpenWork + entry_.size;
        if (!ceiling_.fits(most)) ceiling_.spend(most);
        ceiling_.opened();
        if (ceiling_.passed()) throw ChatReadCeiling::Passed();  // the rows' text may have passed its cap
        std::shared_ptr<zip_file_t> file(zip_fopen_index(archive_, entry_.index, 0), [](zip_file_t* f) {
            if (f) zip_fclose(f);
        });
        if (!file) throw ChatZipArchive::Damaged("the entry cannot be opened");
        return [file, at = uint64_t{0}, size = entry_.size, &ceiling = ceiling_, &sound = sound_,
                index = entry_.index](char* buffer, size_t wanted) mutable -> size_t {
            const zip_int64_t n = zip_fread(file.get(), buffer, wanted);
            if (n < 0) throw ChatZipArchive::Damaged("the entry is damaged");
            if (static_cast<uint64_t>(n) > size - at) throw ChatZipArchive::Damaged("the entry inflates beyond its stated size");
            if (n == 0 && at < size && wanted > 0) throw ChatZipArchive::Damaged("the entry ends before its stated size");
            // libzip checks the checksum on the read that finds the end.
            if (n == 0 && wanted > 0) sound.insert(index);
            at += static_cast<uint64_t>(n);
            ceiling.inflated(static_cast<uint64_t>(n));
            if (ceiling.passed()) throw ChatReadCeiling::Passed();
            return static_cast<size_t>(n);
        };
    }

    std::optional<uint64_t> size() const override { return entry_.size; }
    ChatReadCeiling* meter() const override { return &ceiling_; }

private:
    zip* archive_;
    ChatZipArchive::Entry entry_;
    ChatReadCeiling& ceiling_;
    std::set<uint64_t>& sound_;
};

}  // namespace

std::unique_ptr<ChatByteSource> ChatZipArchive::source(const Entry& entry, ChatReadCeiling& ceiling) const {
    return std::make_unique<EntrySource>(archive_, entry, ceiling, soundToTheEnd_);
}

ChatZipArchive::ChatZipArchive(zip* archive) : archive_(archive) {}

ChatZipArchive::~ChatZipArchive() {
    if (archive_) zip_discard(archive_);
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::open(std::string_view bytes) {
    // libzip takes an empty buffer for a new, empty archive; no bytes hold no
    // end-of-central-directory record, so they are no ZIP.
    if (bytes.empty()) return nullptr;
    const auto readAt = [bytes](uint64_t offset, size_t length) {
        return offset < bytes.size() ? std::string(bytes.substr(static_cast<size_t>(offset), length)) : std::string();
    };
    const std::optional<ChatZipLayout> layout = soundLayout(readAt, bytes.size());
    if (!layout) return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    return source ? openSource(source, *layout) : nullptr;
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::openFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE* file = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    // pread leaves the stream's position to libzip.
    const auto readAt = [fd, size](uint64_t offset, size_t length) {
        std::string out;
        if (offset >= size) return out;
        out.resize(static_cast<size_t>(std::min<uint64_t>(length, size - offset)));
        size_t filled = 0;
        while (filled < out.size()) {
            const ssize_t n = ::pread(fd, out.data() + filled, out.size() - filled, static_cast<off_t>(offset + filled));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            filled += static_cast<size_t>(n);
        }
        out.resize(filled);
        return out;
    };
    const std::optional<ChatZipLayout> layout = soundLayout(readAt, size);
    if (!layout) {
        std::fclose(file);
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);  // owns the file from here
    zip_error_fini(&error);
    if (!source) {
        std::fclose(file);
        return nullptr;
    }
    return openSource(source, *layout);
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::openSource(zip_source_t* source, const ChatZipLayout& layout) {
    zip_error_t error;
    zip_error_init(&error);
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return nullptr;
    }
    std::unique_ptr<ChatZipArchive> result(new ChatZipArchive(archive));
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || layout.records.size() != static_cast<uint64_t>(count)) return nullptr;
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0) continue;
        const ChatZipLayout::Record& record = layout.records[index];
        // libzip's view and the layout's must be of one directory.
        if (((st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size != record.compressedSize) ||
            ((st.valid & ZIP_STAT_SIZE) && st.size != record.size) || !sizesAgree(st)) {
            return nullptr;
        }
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (!name) continue;
        Entry entry;
        entry.index = index;
        entry.rawName = name;
        if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
        if (st.valid & ZIP_STAT_COMP_SIZE) entry.compressedSize = st.comp_size;
        entry.isFolder = (!entry.rawName.empty() && entry.rawName.back() == '/') || folderByAttributes(archive, index);
        result->entries_.push_back(std::move(entry));
    }
    return result;
}

}  // namespace vt
