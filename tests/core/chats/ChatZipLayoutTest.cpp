// The structure check finds the directory libzip reads, or refuses the
// archive: whatever the archive's tail holds, opening costs about its
// directory, counted in bytes and calls read.

#include "CraftedZip.h"

#include "ChatZipBuilder.h"
#include "ZipDirectoryAgreement.h"
#include "chats/ChatZipArchive.h"
#include "chats/ChatZipLayout.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vt {
namespace {

using testing::CraftedEntry;
using testing::craftEnd;
using testing::craftZip;
using testing::craftZerosZip;
using testing::craftZip64End;
using testing::FakeEnds;
using testing::putLe;

struct Reads {
    uint64_t calls = 0;
    uint64_t bytes = 0;
};

// An archive of `size` bytes: the pieces given, zeros between them, so that
// an archive of a gigabyte costs only what is read of it.
struct SparseArchive {
    uint64_t size = 0;
    std::map<uint64_t, std::string> pieces;

    void append(const std::string& piece) {
        pieces[size] = piece;
        size += piece.size();
    }

    ChatZipLayout::ReadAt reader(Reads& reads) const {
        return [this, &reads](uint64_t offset, size_t length) {
            ++reads.calls;
            std::string out(offset < size ? static_cast<size_t>(std::min<uint64_t>(length, size - offset)) : 0, '\0');
            reads.bytes += out.size();
            for (const auto& [at, piece] : pieces) {
                const uint64_t from = std::max(at, offset);
                const uint64_t to = std::min(at + piece.size(), offset + out.size());
                if (from < to) out.replace(from - offset, to - from, piece, from - at, to - from);
            }
            return out;
        };
    }
};

std::vector<std::string> namesOf(const ChatZipArchive& archive) {
    std::vector<std::string> names;
    for (const auto& entry : archive.entries()) names.push_back(entry.rawName);
    return names;
}

const std::string kZeroEnd = std::string("PK\x05\x06", 4) + std::string(18, '\0');

// The directory of a crafted archive, without its end record.
std::string directoryOf(const testing::CraftedZip& zip) {
    return zip.bytes.substr(zip.directoryStart, zip.bytes.size() - 22 - zip.directoryStart);
}

using LibzipArchive = std::unique_ptr<zip_t, void (*)(zip_t*)>;

// The archive as libzip opens it for ChatZipArchive (null when it does not).
LibzipArchive openWithLibzip(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    LibzipArchive archive(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr, zip_discard);
    zip_error_fini(&error);
    if (!archive && source) zip_source_free(source);
    return archive;
}

// The names of the entries libzip reads.
std::vector<std::string> libzipNames(const std::string& bytes) {
    std::vector<std::string> names;
    const LibzipArchive archive = openWithLibzip(bytes);
    for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive.get(), 0); ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        names.push_back(name ? name : "");
    }
    return names;
}

SparseArchive sparse(const testing::ZerosZip& zip) {
    SparseArchive archive;
    archive.append(zip.head);
    archive.size += zip.zeros;
    archive.append(zip.tail);
    return archive;
}

TEST(ChatZipLayout, OpeningCostsAboutTheDirectoryWhateverTheTailHolds) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    struct Case {
        const char* name;
        uint64_t dataBytes;
        size_t fakes;
        FakeEnds naming;
        bool reads;
    };
    const Case cases[] = {
        {"2,900 end records naming the archive from its start", kMiB, 2900, FakeEnds::NamingTheStart, true},
        {"one end record naming a 1 GiB directory", 1024 * kMiB, 1, FakeEnds::NamingTheStart, true},
        {"2,900 end records naming the directory", kMiB, 2900, FakeEnds::NamingTheDirectory, false},
        {"2,900 end records naming the directory and more", kMiB, 2900, FakeEnds::NamingMoreThanTheDirectory, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SparseArchive plain = sparse(craftZerosZip(c.dataBytes, 0, c.naming));
        Reads baseline;
        const std::optional<ChatZipLayout> plainLayout = ChatZipLayout::read(plain.reader(baseline), plain.size);
        ASSERT_TRUE(plainLayout);
        ASSERT_EQ(plainLayout->records.size(), 1u);

        const SparseArchive archive = sparse(craftZerosZip(c.dataBytes, c.fakes, c.naming));
        Reads reads;
        const std::optional<ChatZipLayout> layout = ChatZipLayout::read(archive.reader(reads), archive.size);
        EXPECT_EQ(layout.has_value(), c.reads);
        if (layout) {
            ASSERT_EQ(layout->records.size(), 1u);
            EXPECT_EQ(layout->records[0].end, 39 + c.dataBytes);
            EXPECT_TRUE(layout->disjoint());
        }
        // The same as without the fake end records, give or take a record's fixed part.
        EXPECT_LE(reads.bytes, baseline.bytes + 64);
        EXPECT_LE(reads.calls, baseline.calls + 1);
    }
}

// Local headers close together share a read: 65,535 entries take a few
// dozen reads, not one each.
TEST(ChatZipLayout, LocalHeadersCloseTogetherShareReads) {
    std::vector<CraftedEntry> entries(65535, CraftedEntry{"", "", false});
    for (size_t i = 0; i < entries.size(); ++i) entries[i].name = "x/" + std::to_string(i);
    const std::string bytes = craftZip(entries).bytes;
    SparseArchive archive;
    archive.append(bytes);
    Reads reads;
    const std::optional<ChatZipLayout> layout = ChatZipLayout::read(archive.reader(reads), archive.size);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->records.size(), 65535u);
    EXPECT_TRUE(layout->disjoint());
    EXPECT_LE(reads.calls, 100u);
    EXPECT_LE(reads.bytes, 2 * bytes.size());
}

// Archives whose end records name more than one directory, or one twice:
// opened as libzip reads them, or refused; never another directory than libzip's.
TEST(ChatZipLayout, TwoDirectoriesReadAsLibzipReadsThemOrNotAtAll) {
    // Three entries of the same size; a harmless directory of one record
    // each, and an overlapping one over the same data, spanning as much, with
    // the third entry for the second: the second name says which one a reader took.
    const std::string json = R"([{"title":"A"}])";
    const std::vector<CraftedEntry> entries = {
        {"a/conversations.json", json}, {"b/conversations.json", json}, {"c/conversations.json", json}};
    const testing::CraftedZip overlapping =
        craftZip(entries, {{0}, {2}, {2}});
    const testing::CraftedZip harmless = craftZip(entries);
    const std::string locals = overlapping.bytes.substr(0, overlapping.directoryStart);
    const std::string o = directoryOf(overlapping);
    const std::string h = directoryOf(harmless);
    const uint64_t oAt = locals.size();

    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        std::string libzipSecond;  // the second name libzip reads
    };
    std::vector<Case> cases;
    // The end record names the harmless directory; the ZIP64 locator before it the overlapping one.
    cases.push_back({"a ZIP64 locator beside a plain end record",
                     locals + o + h + craftZip64End(3, o.size(), oAt, oAt + o.size() + h.size()) +
                         craftEnd(3, h.size(), oAt + o.size()),
                     false, "c/conversations.json"});
    // libzip keeps the first directory that reads unless a later one spans more.
    cases.push_back({"two end records at the tail",
                     locals + o + craftEnd(3, o.size(), oAt) + h + craftEnd(3, h.size(), oAt + o.size() + 22),
                     false, "c/conversations.json"});
    cases.push_back({"the harmless end record in the other's comment",
                     locals + o + h + craftEnd(3, o.size(), oAt, craftEnd(3, h.size(), oAt + o.size())), false,
                     "c/conversations.json"});
    // An empty directory never wins over one with records.
    cases.push_back({"an all-zero end record in the comment", locals + h + craftEnd(3, h.size(), oAt, kZeroEnd), true,
                     "b/conversations.json"});
    const testing::CraftedZip zeroInData = craftZip({entries[0], entries[1], entries[2], {"end.bin", kZeroEnd, false}});
    cases.push_back({"an all-zero end record in an entry's data", zeroInData.bytes, true, "b/conversations.json"});
    // Were it read, libzip would read the directory once for each end record naming it.
    cases.push_back({"the comment repeating the end record",
                     locals + h + craftEnd(3, h.size(), oAt, craftEnd(3, h.size(), oAt)), false, "b/conversations.json"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> libzip = libzipNames(c.bytes);
        ASSERT_GE(libzip.size(), 3u);
        EXPECT_EQ(libzip[1], c.libzipSecond);
        const std::unique_ptr<ChatZipArchive> archive = ChatZipArchive::open(c.bytes);
        EXPECT_EQ(archive != nullptr, c.opens);
        if (archive) {
            EXPECT_EQ(namesOf(*archive), libzip);
        }
    }
}

// Older Info-ZIP writes the entry count modulo 65,536 and no ZIP64 record.
TEST(ChatZipLayout, CountsModulo65536WithoutZip64Read) {
    for (size_t count : {size_t{65536}, size_t{70000}}) {
        SCOPED_TRACE(count);
        std::vector<CraftedEntry> entries(count - 1, CraftedEntry{"", "", false});
        for (size_t i = 0; i < entries.size(); ++i) entries[i].name = "x/" + std::to_string(i);
        entries.push_back({"conversations.json", R"([{"title":"A"}])"});
        const std::string bytes = craftZip(entries).bytes;
        ASSERT_EQ(static_cast<uint8_t>(bytes[bytes.size() - 12]) | (static_cast<uint8_t>(bytes[bytes.size() - 11]) << 8),
                  count % 65536);
        const std::unique_ptr<ChatZipArchive> archive = ChatZipArchive::open(bytes);
        EXPECT_TRUE(archive);
        if (!archive) continue;
        ASSERT_EQ(archive->entries().size(), count);
        EXPECT_EQ(archive->entries().back().rawName, "conversations.json");
    }
}

// Every archive the ZIP fuzz target builds from its seeds: where the check
// finds a directory, libzip reads that one, entry for entry, down to where
// each entry's data lie; where it finds none, libzip reads none either, but
// for the archives whose end records name directories that start with a
// record more than once.
TEST(ChatZipLayout, AgreesWithLibzipOnTheFuzzSeeds) {
    const std::set<std::string> manyEndRecords = {"fake-ends-naming-more-than-the-directory",
                                                  "fake-ends-naming-the-directory", "second-directory-after-overlap"};
    const std::filesystem::path corpus = std::filesystem::path(VT_SOURCE_DIR) / "fuzz" / "corpus" / "fuzz_chat_zip";
    std::set<std::string> refusedWhereLibzipReads;
    size_t seeds = 0;
    for (const auto& file : std::filesystem::directory_iterator(corpus)) {
        const std::string name = file.path().filename().string();
        SCOPED_TRACE(name);
        ++seeds;
        std::ifstream in(file.path(), std::ios::binary);
        const std::string seed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        FuzzInput input(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
        const std::string bytes = fuzzzip::buildZip(input);

        std::string detail;
        const fuzzzip::Agreement agreement = fuzzzip::directoryAgreement(bytes, &detail);
        EXPECT_NE(agreement, fuzzzip::Agreement::Differs) << detail;
        if (agreement == fuzzzip::Agreement::Refused && !libzipNames(bytes).empty()) refusedWhereLibzipReads.insert(name);
    }
    EXPECT_GE(seeds, 46u);
    EXPECT_EQ(refusedWhereLibzipReads, manyEndRecords);
}

}  // namespace
}  // namespace vt
