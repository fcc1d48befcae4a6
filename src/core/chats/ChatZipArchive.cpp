#include "chats/ChatZipArchive.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace vt {

namespace {

constexpr uint8_t kOpsysDos = 0;
constexpr uint8_t kOpsysUnix = 3;
constexpr uint32_t kDosDirectory = 0x10;
constexpr size_t kChunk = 1 << 16;
constexpr size_t kInitialReserve = 64u << 20;

bool folderByAttributes(zip* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    if (opsys == kOpsysDos) return (attributes & kDosDirectory) != 0;
    if (opsys == kOpsysUnix) return ((attributes >> 16) & S_IFMT) == S_IFDIR;
    return false;
}

// The whole stated size up front, so a large entry is never copied while it
// grows, once the stored bytes can plausibly inflate to it (deflate packs at
// most about 1,032 to 1); a bigger claim gets a bounded start and grows as
// bytes really arrive.
uint64_t reserveFor(const ChatZipArchive::Entry& entry, uint64_t allowed) {
    constexpr uint64_t kMaxInflation = 1100;
    const bool plausible = entry.compressedSize && allowed / kMaxInflation <= *entry.compressedSize;
    return plausible ? allowed : std::min<uint64_t>(allowed, kInitialReserve);
}

// Inflates the entry into out, within its stated size and the limit.
bool inflate(zip* archive, const ChatZipArchive::Entry& entry, uint64_t limit, std::string& out) {
    if (entry.size > limit) return false;
    const uint64_t allowed = entry.size;
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, entry.index, 0), zip_fclose);
    if (!file) return false;
    out.reserve(static_cast<size_t>(reserveFor(entry, allowed)));
    char buffer[kChunk];
    while (true) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return true;
        if (out.size() + static_cast<uint64_t>(n) > allowed) return false;
        out.append(buffer, static_cast<size_t>(n));
    }
}

class EntrySource final : public ChatByteSource {
public:
    EntrySource(zip* archive, ChatZipArchive::Entry entry) : archive_(archive), entry_(std::move(entry)) {}

    EcmaJson::Reader open() const override {
        std::shared_ptr<zip_file_t> file(zip_fopen_index(archive_, entry_.index, 0), [](zip_file_t* f) {
            if (f) zip_fclose(f);
        });
        if (!file) throw ChatZipArchive::Damaged("the entry cannot be opened");
        return [file, left = entry_.size](char* buffer, size_t size) mutable -> size_t {
            const zip_int64_t n = zip_fread(file.get(), buffer, size);
            if (n < 0) throw ChatZipArchive::Damaged("the entry is damaged");
            if (static_cast<uint64_t>(n) > left) throw ChatZipArchive::Damaged("the entry inflates beyond its stated size");
            left -= static_cast<uint64_t>(n);
            return static_cast<size_t>(n);
        };
    }

    std::optional<uint64_t> size() const override { return entry_.size; }

private:
    zip* archive_;
    ChatZipArchive::Entry entry_;
};

}  // namespace

std::unique_ptr<ChatByteSource> ChatZipArchive::source(const Entry& entry) const {
    return std::make_unique<EntrySource>(archive_, entry);
}

ChatZipArchive::ChatZipArchive(zip* archive) : archive_(archive) {}

ChatZipArchive::~ChatZipArchive() {
    if (archive_) zip_discard(archive_);
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::open(std::string_view bytes) {
    // libzip takes an empty buffer for a new, empty archive; no bytes hold no
    // end-of-central-directory record, so they are no ZIP.
    if (bytes.empty()) return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    return source ? openSource(source) : nullptr;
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
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);  // owns the file from here
    zip_error_fini(&error);
    if (!source) {
        std::fclose(file);
        return nullptr;
    }
    return openSource(source);
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::openSource(zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return nullptr;
    }
    std::unique_ptr<ChatZipArchive> result(new ChatZipArchive(archive));
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (!name) continue;
        Entry entry;
        entry.index = index;
        entry.rawName = name;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) == 0) {
            if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
            if (st.valid & ZIP_STAT_COMP_SIZE) entry.compressedSize = st.comp_size;
        }
        entry.isFolder = (!entry.rawName.empty() && entry.rawName.back() == '/') || folderByAttributes(archive, index);
        result->entries_.push_back(std::move(entry));
    }
    return result;
}

std::optional<std::string> ChatZipArchive::read(const Entry& entry, uint64_t limit) const {
    std::string out;
    if (!inflate(archive_, entry, limit, out)) return std::nullopt;
    return out;
}

}  // namespace vt
