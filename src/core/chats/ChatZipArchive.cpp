#include "chats/ChatZipArchive.h"

#include "chats/ArchiveSource.h"
#include "chats/ChatTooLargeError.h"
#include "chats/ChatZipLayout.h"
#include "text/MemoryBudget.h"

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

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

}  // namespace

class ChatZipArchive::EntrySource final : public ChatByteSource {
public:
    EntrySource(zip* archive, ChatZipArchive::Entry entry, ChatReadCeiling& ceiling, Ends& ends)
        : archive_(archive), entry_(std::move(entry)), ceiling_(ceiling), ends_(ends) {}

    // Every pass counts against the ceiling: its opening and each byte it
    // inflates; the end comes only at exactly the stated size, so a stated
    // size that lies is damage.
    EcmaJson::Reader open() const override {
        // A pass may read the entry whole, so what it states is what it may take.
        using Kind = ChatReadCeiling::Kind;
        const uint64_t most = ChatReadCeiling::cost(Kind::Opened) + ChatReadCeiling::cost(Kind::Inflated, entry_.size);
        if (!ceiling_.fits(most)) ceiling_.spend(most);
        ceiling_.pay(Kind::Opened, 1);
        if (ceiling_.passed()) throw ChatReadCeiling::Passed();  // the rows may have passed their cap
        const uint64_t givenBefore = *ends_.given;
        std::shared_ptr<zip_file_t> file(zip_fopen_index(archive_, entry_.index, 0), [](zip_file_t* f) {
            if (f) zip_fclose(f);
        });
        if (!file) throw ChatZipArchive::Damaged("the entry cannot be opened");
        return [file, at = uint64_t{0}, size = entry_.size, &ceiling = ceiling_, &ends = ends_, index = entry_.index,
                givenBefore](char* buffer, size_t wanted) mutable -> size_t {
            const zip_int64_t n = zip_fread(file.get(), buffer, wanted);
            if (n < 0) throw ChatZipArchive::Damaged("the entry is damaged");
            if (static_cast<uint64_t>(n) > size - at) throw ChatZipArchive::Damaged("the entry inflates beyond its stated size");
            if (n == 0 && at < size && wanted > 0) throw ChatZipArchive::Damaged("the entry ends before its stated size");
            // libzip checks the checksum on the read that finds the end, and
            // reads no further into the entry's data than its stream goes.
            if (n == 0 && wanted > 0) ended(ends, index, *ends.given - givenBefore);
            at += static_cast<uint64_t>(n);
            ceiling.pay(ChatReadCeiling::Kind::Inflated, static_cast<uint64_t>(n));
            if (ceiling.passed()) throw ChatReadCeiling::Passed();
            return static_cast<size_t>(n);
        };
    }

    std::optional<uint64_t> size() const override { return entry_.size; }
    ChatReadCeiling* ceiling() const override { return &ceiling_; }

private:
    // A read ended soundly having pulled `pulled` bytes since it opened
    // (more, where another read of the archive pulled some meanwhile).
    static void ended(Ends& ends, uint64_t index, uint64_t pulled) {
        ends.sound.insert(index);
        const auto [at, first] = ends.pulled.emplace(index, pulled);
        if (!first) at->second = std::min(at->second, pulled);
    }

    zip* archive_;
    ChatZipArchive::Entry entry_;
    ChatReadCeiling& ceiling_;
    Ends& ends_;
};

namespace {

// What the archive holds for each entry beside its name: libzip's entry and
// directory record (measured with libzip 1.7.3), the entry as listed, and
// while it opens, the layout's record and extent.
constexpr size_t kHeldPerEntry = 224 + sizeof(ChatZipArchive::Entry) + sizeof(ChatZipLayout::Record) + 16;
constexpr size_t kInlineName = 15;  // held inside the string itself
// A name's bytes, held by libzip and, unless short, by the entry.
size_t heldForName(const std::string& name) {
    const size_t bytes = MemoryBudget::allocation(name.size() + 1);
    return bytes + (name.size() > kInlineName ? bytes : 0);
}

}  // namespace

uint64_t ChatZipArchive::compressedRead(const Entry& entry) const {
    const uint64_t stated = entry.compressedSize.value_or(0);
    const auto pulled = ends_.pulled.find(entry.index);
    return pulled == ends_.pulled.end() ? stated : std::min(stated, pulled->second);
}

std::unique_ptr<ChatByteSource> ChatZipArchive::source(const Entry& entry, ChatReadCeiling& ceiling) const {
    return std::make_unique<EntrySource>(archive_, entry, ceiling, ends_);
}

ChatZipArchive::~ChatZipArchive() {
    if (archive_) zip_discard(archive_);
    budget_.give(held_);
}

void ChatZipArchive::hold(size_t bytes) {
    held_ += bytes;
    if (!budget_.take(bytes)) throw ChatBudgetExceeded();
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::unbounded(
    const std::function<std::unique_ptr<ChatZipArchive>(ChatReadCeiling&, MemoryBudget&)>& open) {
    auto budget = std::make_unique<MemoryBudget>();
    ChatReadCeiling ceiling(UINT64_MAX);
    std::unique_ptr<ChatZipArchive> archive = open(ceiling, *budget);
    if (archive) archive->ownBudget_ = std::move(budget);
    return archive;
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::open(std::string_view bytes) {
    return unbounded([bytes](ChatReadCeiling& ceiling, MemoryBudget& budget) { return open(bytes, ceiling, budget); });
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::openFile(const std::filesystem::path& path) {
    return unbounded([&path](ChatReadCeiling& ceiling, MemoryBudget& budget) { return openFile(path, ceiling, budget); });
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::open(std::string_view bytes, ChatReadCeiling& ceiling,
                                                     MemoryBudget& budget) {
    // libzip takes an empty buffer for a new, empty archive; no bytes hold no
    // end-of-central-directory record, so they are no ZIP.
    if (bytes.empty()) return nullptr;
    const auto readAt = [bytes](uint64_t offset, size_t length) {
        return offset < bytes.size() ? std::string(bytes.substr(static_cast<size_t>(offset), length)) : std::string();
    };
    return openAt(readAt, bytes.size(), ceiling, budget);
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::openFile(const std::filesystem::path& path, ChatReadCeiling& ceiling,
                                                         MemoryBudget& budget) {
    const std::optional<ChatOpenedFile> file = ChatOpenedFile::open(path);
    return file ? openFile(*file, ceiling, budget) : nullptr;
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::openFile(const ChatOpenedFile& file, ChatReadCeiling& ceiling,
                                                         MemoryBudget& budget) {
    const auto readAt = [file](uint64_t offset, size_t length) { return file.readAt(offset, length); };
    std::unique_ptr<ChatZipArchive> archive = openAt(readAt, file.size(), ceiling, budget);
    if (archive) archive->dataBytes_ = file.dataBytes(ceiling.stop());
    return archive;
}

std::unique_ptr<ChatZipArchive> ChatZipArchive::openAt(ReadAt readAt, uint64_t size, ChatReadCeiling& ceiling,
                                                       MemoryBudget& budget) {
    // Refused before libzip reads anything, and before anything is inflated,
    // are entries that share or overlap their data (one entry read many times
    // over), that reach into the directory or past the end, and end records
    // that name more than one directory.
    const std::optional<ChatZipLayout> layout = ChatZipLayout::read(readAt, size, ceiling, budget);
    if (!layout || !layout->disjoint()) return nullptr;
    std::unique_ptr<ChatZipArchive> archive(new ChatZipArchive(budget));
    archive->directoryBytes_ = layout->directoryBytes;
    archive->dataBytes_ = size;
    archive->hold(layout->records.size() * kHeldPerEntry + layout->extraHeld);
    archive->archive_ = ArchiveSource::open(std::move(readAt), size, ceiling, archive->ends_.given);
    if (!archive->archive_ || !archive->list(*layout, ceiling)) return nullptr;
    return archive;
}

bool ChatZipArchive::list(const ChatZipLayout& layout, ChatReadCeiling& ceiling) {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0 || layout.records.size() != static_cast<uint64_t>(count)) return false;
    entries_.reserve(layout.records.size());
    for (zip_int64_t i = 0; i < count; ++i) {
        ceiling.pay(ChatReadCeiling::Kind::ListedEntry, 1);
        auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &st) != 0) continue;
        const ChatZipLayout::Record& record = layout.records[index];
        // libzip's view and the layout's must be of one directory.
        if (((st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size != record.compressedSize) ||
            ((st.valid & ZIP_STAT_SIZE) && st.size != record.size) || !sizesAgree(st)) {
            return false;
        }
        const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
        if (!name) continue;
        Entry entry;
        entry.index = index;
        entry.rawName = name;
        hold(heldForName(entry.rawName));
        if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
        if (st.valid & ZIP_STAT_COMP_SIZE) entry.compressedSize = st.comp_size;
        entry.stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
        entry.isFolder = (!entry.rawName.empty() && entry.rawName.back() == '/') || folderByAttributes(archive_, index);
        entries_.push_back(std::move(entry));
    }
    return true;
}

}  // namespace vt
