// What opening an archive costs is paid before libzip does it: its table of
// entry names (names of one libzip hash walk each other's buckets) and the
// extra-data fields of its records (each parsed and kept apart). A unit of
// that work takes about the time of a unit of an ordinary archive, so a
// hostile archive is too large before libzip starts.

#include "CraftedZip.h"
#include "support/CostRatio.h"
#include "support/LibzipCollidingNames.h"

#include "chats/ChatReadCeiling.h"
#include "chats/ChatZipArchive.h"
#include "chats/ChatZipNameTable.h"
#include "text/MemoryBudget.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

namespace vt {
namespace {

using Kind = ChatReadCeiling::Kind;
using test::CostRatio;
using test::LibzipCollidingNames;
using testing::putLe;

// A unit of the opening's work may cost up to this many times what it costs
// on ordinary names; on names of one hash libzip's table alone used to take
// about 35 times the whole opening.
constexpr double kBound = 3.0;

// An archive of empty stored entries of these names, each record's extra data
// `extra` (its local header's none), flagged UTF-8 where asked.
std::string archiveOf(const std::vector<std::string>& names, const std::string& extra = {}, bool utf8 = false) {
    std::string locals;
    std::string central;
    for (const std::string& name : names) {
        std::string common;
        putLe(common, utf8 ? 0x0800 : 0, 2);  // flags
        putLe(common, 0, 10);                  // stored, time, date, checksum
        putLe(common, 0, 8);                   // sizes
        putLe(common, name.size(), 2);
        const uint64_t offset = locals.size();
        putLe(locals, 0x04034b50, 4);
        putLe(locals, 20, 2);
        locals += common;
        putLe(locals, 0, 2);
        locals += name;
        putLe(central, 0x02014b50, 4);
        putLe(central, 0x0314, 2);
        putLe(central, 20, 2);
        central += common;
        putLe(central, extra.size(), 2);
        putLe(central, 0, 6);  // comment, disk, internal attributes
        putLe(central, 0100644u << 16, 4);
        putLe(central, offset, 4);
        central += name + extra;
    }
    return locals + central + testing::craftEnd(names.size(), central.size(), locals.size());
}

struct Opened {
    bool opened = false;
    bool passed = false;
    ChatReadCeiling::Tally tally;
    uint64_t spent = 0;
};

Opened open(const std::string& bytes, uint64_t cap = UINT64_MAX) {
    ChatReadCeiling ceiling(cap, UINT64_MAX);
    MemoryBudget budget;
    Opened o;
    try {
        o.opened = ChatZipArchive::open(bytes, ceiling, budget) != nullptr;
    } catch (const ChatReadCeiling::Passed&) {
        o.passed = true;
    }
    o.tally = ceiling.tally();
    o.spent = ceiling.spent();
    return o;
}

// The time a unit of opening `work` costs against a unit of opening `baseline`.
double unitCostRatio(const std::string& work, const std::string& baseline) {
    const double units = static_cast<double>(open(work).spent) / static_cast<double>(open(baseline).spent);
    return CostRatio::of([&] { open(work); }, [&] { open(baseline); }) / units;
}

// The key libzip gives each name in its table, told by what it finds there:
// zip_name_locate looks the given text up in that table as it is.
TEST(ChatZipNameTable, KeysANameAsLibzipReadsIt) {
    const auto infoZipName = [](const std::string& raw, const std::string& utf8, uint8_t version = 1, uLong crcDelta = 0) {
        std::string field;
        putLe(field, 0x7075, 2);
        putLe(field, 5 + utf8.size(), 2);
        field.push_back(static_cast<char>(version));
        putLe(field, crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())) + crcDelta, 4);
        return field + utf8;
    };
    struct Case {
        const char* name;
        std::string raw;
        std::string extra;
        bool utf8;
        std::string key;  // the text libzip hashes
    };
    const Case cases[] = {
        {"ASCII", "a/conversations.json", "", false, "a/conversations.json"},
        {"a NUL, read as a space", std::string("a\0b.json", 8), "", false, "a b.json"},
        {"UTF-8 not flagged", "caf\xC3\xA9.json", "", false, "caf\xC3\xA9.json"},
        {"code page 437", "\xB0\x81.json", "", false, "\xE2\x96\x91\xC3\xBC.json"},
        {"a control character, and so code page 437", "\x01" "a~\x7F", "", false, "\xE2\x98\xBA" "a~\xE2\x8C\x82"},
        {"a lead byte at the end", "a\xC3", "", false, "a\xE2\x94\x9C"},
        {"flagged UTF-8", "caf\xC3\xA9", "", true, "caf\xC3\xA9"},
        {"Info-ZIP's UTF-8 name", "\xB0.json", infoZipName("\xB0.json", "\xE2\x9C\x93.json"), false, "\xE2\x9C\x93.json"},
        {"Info-ZIP's name of another checksum", "\xB0.json", infoZipName("\xB0.json", "x.json", 1, 1), false,
         "\xE2\x96\x91.json"},
        {"Info-ZIP's name of another version", "b.json", infoZipName("b.json", "x.json", 2), false, "b.json"},
        {"Info-ZIP's name that is not UTF-8", "b.json", infoZipName("b.json", "x\xB0"), false, "b.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatZipNameTable::Name key = ChatZipNameTable::of(c.raw, c.utf8, c.extra);
        EXPECT_EQ(key.hash, LibzipCollidingNames::hash(c.key));
        EXPECT_EQ(key.bytes, c.key.size());
        const std::string bytes = archiveOf({c.raw}, c.extra, c.utf8);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        ASSERT_TRUE(archive);
        EXPECT_EQ(zip_name_locate(archive, c.key.c_str(), ZIP_FL_ENC_GUESS), 0);
        zip_discard(archive);
        zip_error_fini(&error);
    }
    // libzip's table: a power of two that holds the names at three quarters full.
    EXPECT_EQ(ChatZipNameTable::tableSize(1), 1u);
    EXPECT_EQ(ChatZipNameTable::tableSize(192), 256u);
    EXPECT_EQ(ChatZipNameTable::tableSize(193), 512u);
    EXPECT_EQ(ChatZipNameTable::tableSize(65535), 131072u);
}

// 8,192 names of one hash: libzip would walk 33 million steps of its table
// after its last read, where no stop reaches. No writer makes such names:
// the archive is too large before libzip reads a byte, whatever the ceiling,
// and a unit of finding that out costs about what a unit of opening ordinary
// names does. A few hundred such names among ordinary ones open, having paid
// for libzip's steps before libzip takes them; so do many entries of one name.
TEST(ChatZipNameTable, NamesOfOneHashPayForLibzipsTableBeforeItIsBuilt) {
    constexpr size_t kNames = 8192;
    const std::string colliding = archiveOf(LibzipCollidingNames::make(kNames, "conversations/", ".json"));
    const std::vector<std::string> ordinaryNames = LibzipCollidingNames::ordinary(kNames, "conversations/", ".json");
    const std::string ordinary = archiveOf(ordinaryNames);

    const Opened refused = open(colliding);
    EXPECT_TRUE(refused.passed);
    EXPECT_EQ(refused.tally[Kind::ArchiveRead], 0u);
    const Opened plain = open(ordinary);
    ASSERT_TRUE(plain.opened);
    EXPECT_LT(plain.tally[Kind::NameChainStep], kNames);

    constexpr size_t kFew = 400;
    std::vector<std::string> mixed = LibzipCollidingNames::make(kFew, "few/", ".json");
    mixed.insert(mixed.end(), ordinaryNames.begin(), ordinaryNames.end());
    const Opened some = open(archiveOf(mixed));
    ASSERT_TRUE(some.opened);
    EXPECT_GE(some.tally[Kind::NameChainStep], kFew * (kFew - 1) / 2);
    EXPECT_GE(some.tally[Kind::NameByteCompared], kFew * (kFew - 1) / 2 * (mixed[0].size() + 1));

    // Names equal to one before them are found in libzip's table, not added.
    const Opened same = open(archiveOf(std::vector<std::string>(kNames, "conversations.json")));
    ASSERT_TRUE(same.opened);
    EXPECT_LE(same.tally[Kind::NameChainStep], kNames);

    const double ratio = unitCostRatio(colliding, ordinary);
    ::testing::Test::RecordProperty("name table ratio_x1000", static_cast<int>(ratio * 1000));
    EXPECT_LT(ratio, kBound) << "a unit of names of one hash against one of ordinary names";
}

// Records whose extra data hold 16,382 empty fields each: libzip parses and
// keeps each field apart while the archive is open. They pay for each, a unit
// of opening them costs about what a unit of opening an archive of ordinary
// entries does, and what libzip keeps of them is held against the budget.
TEST(ChatZipOpening, RecordsPayForEachFieldOfTheirExtraData) {
    constexpr size_t kRecords = 60;
    constexpr size_t kFields = 16382;
    std::string fields;
    for (size_t i = 0; i < kFields; ++i) putLe(fields, 0x9999, 4);
    std::vector<std::string> names;
    for (size_t i = 0; i < kRecords; ++i) names.push_back("e" + std::to_string(i) + ".json");
    const std::string many = archiveOf(names, fields);
    const std::string ordinary = archiveOf(LibzipCollidingNames::ordinary(8192, "conversations/", ".json"));

    const Opened opened = open(many);
    ASSERT_TRUE(opened.opened);
    EXPECT_GE(opened.tally[Kind::RecordSubField], kRecords * kFields);
    EXPECT_GE(opened.spent, kRecords * kFields * ChatReadCeiling::cost(Kind::RecordSubField));
    {
        ChatReadCeiling ceiling = ChatReadCeiling::unbounded();
        MemoryBudget budget;
        const std::unique_ptr<ChatZipArchive> archive = ChatZipArchive::open(many, ceiling, budget);
        ASSERT_TRUE(archive);
        EXPECT_GE(budget.held(), kRecords * kFields * MemoryBudget::allocation(24));
    }

    const double ratio = unitCostRatio(many, ordinary);
    ::testing::Test::RecordProperty("extra fields ratio_x1000", static_cast<int>(ratio * 1000));
    EXPECT_LT(ratio, kBound) << "a unit of many extra fields against one of ordinary entries";
}

}  // namespace
}  // namespace vt
