// The structure check finds the directory libzip reads, or refuses the
// archive: whatever the archive's tail holds, opening costs about its
// directory, counted in bytes and calls read.

#include "CraftedZip.h"

#include "ChatZipBuilder.h"
#include "ZipDirectoryAgreement.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatTooLargeError.h"
#include "chats/ChatZipArchive.h"
#include "chats/ChatZipLayout.h"
#include "text/MemoryBudget.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <stdlib.h>

#include <cstdlib>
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
    // One directory named twice, as an archive appended to itself names it: libzip reads it twice and keeps the first.
    cases.push_back({"the comment repeating the end record",
                     locals + h + craftEnd(3, h.size(), oAt, craftEnd(3, h.size(), oAt)), true, "b/conversations.json"});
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

using testing::movedOn;

// The names libzip reads when it checks each directory against the local
// headers (ZIP_CHECKCONS); nullopt where it then reads none.
std::optional<std::vector<std::string>> consistentLibzipNames(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    const LibzipArchive archive(source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr,
                                zip_discard);
    zip_error_fini(&error);
    if (!archive && source) zip_source_free(source);
    if (!archive) return std::nullopt;
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
        names.push_back(zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    }
    return names;
}

// An export downloaded onto itself: the archive twice or three times in a
// row, and each of those after `zip -A`, which moves the last copy's offsets
// on to where it now lies. Every reader reads them; so does the check, with
// exactly libzip's entries, where libzip places them.
TEST(ChatZipLayout, AnArchiveAppendedToItselfReadsAsLibzipReadsIt) {
    const std::string json = R"([{"title":"A"}])";
    // As most tools write entries, and with ZIP64 sizes and a data descriptor.
    const std::vector<std::vector<CraftedEntry>> archives = {
        {{"conversations.json", json}, {"notes/b.txt", "hi", false}},
        {{"conversations.json", json, true, true, true}, {"notes/b.txt", "hi", false, false, true}},
    };
    for (const auto& entries : archives) {
        const testing::CraftedZip one = craftZip(entries);
        const std::string& a = one.bytes;
        const uint64_t length = a.size();
        struct Case {
            const char* name;
            std::string bytes;
        };
        const Case cases[] = {
            {"twice", a + a},
            {"three times", a + a + a},
            {"twice, then zip -A", a + movedOn(one, length)},
            {"three times, then zip -A", a + a + movedOn(one, 2 * length)},
            {"each copy moved on", a + movedOn(one, length) + movedOn(one, 2 * length)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (entries[0].zip64 ? ", ZIP64" : ""));
            const std::vector<std::string> libzip = libzipNames(c.bytes);
            ASSERT_EQ(libzip, (std::vector<std::string>{"conversations.json", "notes/b.txt"}));
            if (const auto consistent = consistentLibzipNames(c.bytes)) {
                EXPECT_EQ(*consistent, libzip);
            }
            const std::unique_ptr<ChatZipArchive> archive = ChatZipArchive::open(c.bytes);
            ASSERT_TRUE(archive);
            EXPECT_EQ(namesOf(*archive), libzip);
            std::string detail;
            EXPECT_EQ(fuzzzip::directoryAgreement(c.bytes, &detail), fuzzzip::Agreement::Same) << detail;
        }
    }
}

// A folder of its own for files the test writes, removed with it.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vt-zip-layout-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The general-purpose flags of each central record, in archive order.
std::vector<uint16_t> centralFlags(const std::string& bytes) {
    std::vector<uint16_t> flags;
    for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos && at + 10 <= bytes.size();
         at = bytes.find("PK\x01\x02", at + 1)) {
        flags.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[at + 8]) | (static_cast<uint8_t>(bytes[at + 9]) << 8)));
    }
    return flags;
}

// An archive written with data descriptors, downloaded onto itself (`cat a.zip
// a.zip`), then mended with Info-ZIP's `zip -A`: it moves the checksum and
// sizes into the second copy's local headers and clears the descriptor flag
// in its directory, so the copies' directories differ in that flag as well as
// in their offsets. libzip reads them, and so does the check, with libzip's
// names and data.
TEST(ChatZipLayout, AZipAdjustedCopyOfAnArchiveWithDataDescriptorsReadsAsLibzipReadsIt) {
    if (std::system("zip -v >/dev/null 2>&1") != 0 || std::system("python3 -c '' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "zip and python3 are needed";
    }
    const Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string json = R"([{"title":"A"}])";
    // Python's zipfile writes data descriptors when the file cannot seek: here a pipe.
    const auto python = [&](const std::string& name, const std::string& zip64) {
        const std::filesystem::path out = scratch.path() / name;
        const std::string script = "import sys, zipfile\n"
                                   "with zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                   "    with z.open('conversations.json', 'w'" + zip64 + ") as f: f.write(b'" + json + "')\n"
                                   "    with z.open('notes/b.txt', 'w'" + zip64 + ") as f: f.write(b'hi')\n";
        std::ofstream(scratch.path() / (name + ".py")) << script;
        const std::string command = "python3 '" + (scratch.path() / (name + ".py")).string() + "' | cat > '" + out.string() + "'";
        return std::system(command.c_str()) == 0 ? readBytes(out) : std::string();
    };
    struct Case {
        const char* name;
        std::string archive;
    };
    const Case cases[] = {
        {"Python to a stream", python("stream.zip", "")},
        {"Python to a stream, ZIP64", python("stream64.zip", ", force_zip64=True")},
        {"written by hand", craftZip({{"conversations.json", json, true, true}, {"notes/b.txt", "hi", false, true}}).bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.archive.empty());
        ASSERT_EQ(centralFlags(c.archive).size(), 2u);
        ASSERT_TRUE(centralFlags(c.archive)[0] & 0x0008);
        const std::filesystem::path doubled = scratch.path() / "doubled.zip";
        std::ofstream(doubled, std::ios::binary) << c.archive << c.archive;
        ASSERT_EQ(std::system(("zip -q -A '" + doubled.string() + "'").c_str()), 0);
        const std::string bytes = readBytes(doubled);
        // The premise: the second directory lost the flag, and libzip reads the archive.
        const std::vector<uint16_t> flags = centralFlags(bytes);
        ASSERT_EQ(flags.size(), 4u);
        EXPECT_TRUE(flags[0] & 0x0008);
        EXPECT_FALSE(flags[2] & 0x0008);
        const std::vector<std::string> libzip = libzipNames(bytes);
        ASSERT_EQ(libzip, (std::vector<std::string>{"conversations.json", "notes/b.txt"}));

        const std::unique_ptr<ChatZipArchive> archive = ChatZipArchive::open(bytes);
        ASSERT_TRUE(archive);
        EXPECT_EQ(namesOf(*archive), libzip);
        std::string detail;
        EXPECT_EQ(fuzzzip::directoryAgreement(bytes, &detail), fuzzzip::Agreement::Same) << detail;
    }
}

// The entries' bytes as the archive reads them, by name.
std::map<std::string, std::string> contentsOf(const ChatZipArchive& archive) {
    std::map<std::string, std::string> contents;
    ChatReadCeiling ceiling = ChatReadCeiling::unbounded();
    for (const auto& entry : archive.entries()) {
        const EcmaJson::Reader reader = archive.source(entry, ceiling)->open();
        std::string& bytes = contents[entry.rawName];
        char buffer[4096];
        for (size_t n; (n = reader(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    }
    return contents;
}

bool haveZipTools() {
    return std::system("zip -v >/dev/null 2>&1") == 0 && std::system("bsdtar --version >/dev/null 2>&1") == 0;
}

// The entries of an archive that libzip reads, as the check reads them:
// the same directory, the same entries, read whole.
std::map<std::string, std::string> readAsLibzipReads(const std::string& bytes) {
    const std::vector<std::string> libzip = libzipNames(bytes);
    EXPECT_FALSE(libzip.empty());
    const std::unique_ptr<ChatZipArchive> archive = ChatZipArchive::open(bytes);
    EXPECT_TRUE(archive);
    if (!archive) return {};
    EXPECT_EQ(namesOf(*archive), libzip);
    std::string detail;
    EXPECT_EQ(fuzzzip::directoryAgreement(bytes, &detail), fuzzzip::Agreement::Same) << detail;
    return contentsOf(*archive);
}

// Archives written to a pipe by zip(1) and bsdtar, which state each entry's
// size in its local header and leave its checksum and compressed size to a
// data descriptor, downloaded onto themselves (twice, with something
// between, three times), then mended with `zip -A`: libzip takes the first
// copy's local headers for ones that disagree and keeps the mended copy, and
// so does the check; the entries read whole.
TEST(ChatZipLayout, PipedArchivesAppendedToThemselvesReadAsLibzipReadsThem) {
    if (!haveZipTools()) GTEST_SKIP() << "zip and bsdtar are needed";
    const Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string in = "cd '" + scratch.path().string() + "' && ";
    ASSERT_EQ(std::system((in + "mkdir d && printf '[{\"title\":\"A\"}]' > conversations.json && printf hi > b.txt && "
                                 "seq 1 2000 > d/big.json && printf 'some junk' > junk").c_str()),
              0);
    const std::map<std::string, std::string> writers = {
        {"zip", "zip -q - conversations.json b.txt"},
        {"zip, stored", "zip -q -0 - conversations.json b.txt"},
        {"zip, a folder", "zip -q -r - conversations.json d"},
        {"bsdtar", "bsdtar -cf - --format zip conversations.json b.txt"},
        {"bsdtar, stored", "bsdtar -cf - --format zip --options zip:compression=store conversations.json d"},
    };
    const std::map<std::string, std::string> appended = {
        {"twice", "a.zip a.zip"}, {"with junk between", "a.zip junk a.zip"}, {"three times", "a.zip a.zip a.zip"}};
    for (const auto& [writer, command] : writers) {
        ASSERT_EQ(std::system((in + command + " | cat > a.zip").c_str()), 0) << writer;
        for (const auto& [how, parts] : appended) {
            SCOPED_TRACE(writer + ", " + how);
            ASSERT_EQ(std::system((in + "cat " + parts + " > b.zip && zip -q -A b.zip").c_str()), 0);
            std::map<std::string, std::string> contents = readAsLibzipReads(readBytes(scratch.path() / "b.zip"));
            EXPECT_EQ(contents["conversations.json"], R"([{"title":"A"}])");
        }
    }
}

// Two different archives, each written by zip(1) or bsdtar (to a file or a
// pipe), one with an entry more, joined in both orders and mended with
// `zip -A`, which moves the second one's offsets on past the first: libzip
// weighs the two directories against their local headers and keeps one, and
// the check keeps the same one, its entries read whole. Where a directory's
// local headers cannot be weighed for certain (a time that differs as
// written), the archive is refused.
TEST(ChatZipLayout, DifferentArchivesJoinedAndMendedReadAsLibzipReadsThem) {
    if (!haveZipTools()) GTEST_SKIP() << "zip and bsdtar are needed";
    const Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string in = "cd '" + scratch.path().string() + "' && ";
    ASSERT_EQ(std::system((in + "mkdir a b && printf '[{\"title\":\"A\"}]' > a/conversations.json && "
                                 "printf '[{\"title\":\"B\"}]' > b/conversations.json && printf hi > a/a.txt && "
                                 "seq 1 3000 > b/b.txt && printf more > b/c.txt").c_str()),
              0);
    const std::map<std::string, std::string> writers = {
        {"zip", "zip -q - conversations.json *.txt"},
        {"zip, stored", "zip -q -0 - conversations.json *.txt"},
        {"zip to a file", "zip -q ../%.zip conversations.json *.txt && cat ../%.zip"},
        {"bsdtar", "bsdtar -cf - --format zip conversations.json *.txt"},
        {"bsdtar, stored", "bsdtar -cf - --format zip --options zip:compression=store conversations.json *.txt"},
    };
    const auto command = [](std::string text, char which) {
        for (size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, std::string(1, which));
        return text;
    };
    std::set<std::string> kept;  // where the archive libzip kept stood, over all the cases
    for (const auto& [writer, line] : writers) {
        for (const auto& [first, second] : {std::pair{'a', 'b'}, std::pair{'b', 'a'}}) {
            SCOPED_TRACE(writer + ", " + first + " + " + second);
            for (const char which : {'a', 'b'}) {
                ASSERT_EQ(std::system((in + "cd " + which + " && rm -f ../" + which + ".zip && (" + command(line, which) +
                                       ") | cat > ../" + which + ".part")
                                          .c_str()),
                          0);
            }
            ASSERT_EQ(std::system((in + "cat " + first + ".part " + second + ".part > j.zip && zip -q -A j.zip").c_str()),
                      0);
            std::map<std::string, std::string> contents = readAsLibzipReads(readBytes(scratch.path() / "j.zip"));
            const char keptArchive = contents.count("a.txt") ? 'a' : 'b';
            EXPECT_EQ(contents["conversations.json"], keptArchive == 'a' ? R"([{"title":"A"}])" : R"([{"title":"B"}])");
            kept.insert(keptArchive == first ? "the first" : "the second");
        }
    }
    EXPECT_EQ(kept, (std::set<std::string>{"the first", "the second"})) << "libzip should keep either, by the case";

    // The first archive's first local header retimed (written to a file, so
    // that its other local headers agree with their records): whether it
    // agrees is not certain, and so neither is which archive libzip keeps.
    ASSERT_EQ(std::system((in + "rm -f a.zip b.zip && cd a && zip -q ../a.zip conversations.json a.txt && cd ../b && "
                                 "zip -q ../b.zip conversations.json b.txt && cd .. && mv a.zip a.part && mv b.zip b.part")
                              .c_str()),
              0);
    std::string retimed = readBytes(scratch.path() / "a.part");
    retimed[10] = static_cast<char>(retimed[10] ^ 1);
    std::ofstream(scratch.path() / "a.part", std::ios::binary) << retimed;
    ASSERT_EQ(std::system((in + "cat a.part b.part > j.zip && zip -q -A j.zip").c_str()), 0);
    const std::string bytes = readBytes(scratch.path() / "j.zip");
    ASSERT_FALSE(libzipNames(bytes).empty());
    EXPECT_FALSE(ChatZipArchive::open(bytes));
}

// A second end record whose directory starts with a record but does not
// read leaves libzip with the one that does; where both read over the same
// records, they must name the same entries, or the archive is refused.
TEST(ChatZipLayout, ASecondDirectoryCountsOnlyWhereItsRecordsRead) {
    const std::string json = R"([{"title":"A"}])";
    const testing::CraftedZip base =
        craftZip({{"a/conversations.json", json}, {"b/conversations.json", json}, {"c/conversations.json", json}});
    const std::string locals = base.bytes.substr(0, base.directoryStart);
    const std::string directory = directoryOf(base);
    const uint64_t at = base.directoryStart;
    const uint64_t firstRecord = 46 + std::string("a/conversations.json").size();
    const testing::CraftedZip other =
        craftZip({{"a/conversations.json", json}, {"b/conversations.json", json}, {"d/conversations.json", json}});
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    };
    const auto withEnds = [&](const std::string& ends) { return locals + directory + ends; };
    const Case cases[] = {
        {"a truncated directory in the comment",
         withEnds(craftEnd(3, directory.size(), at, craftEnd(3, directory.size() - 10, at))), true},
        {"a truncated directory after the end record",
         withEnds(craftEnd(3, directory.size(), at) + craftEnd(3, directory.size() - 10, at)), true},
        {"a truncated directory before the end record",
         withEnds(craftEnd(3, directory.size() - 10, at) + craftEnd(3, directory.size(), at)), true},
        {"the directory with a wrong count", withEnds(craftEnd(3, directory.size(), at) + craftEnd(2, directory.size(), at)),
         true},
        {"the directory's last records with a wrong count",
         withEnds(craftEnd(3, directory.size(), at) + craftEnd(1, directory.size() - firstRecord, at + firstRecord)), true},
        {"the directory's last records with their count",
         withEnds(craftEnd(3, directory.size(), at) + craftEnd(2, directory.size() - firstRecord, at + firstRecord)), false},
        {"the directory's first records with their count",
         withEnds(craftEnd(3, directory.size(), at) + craftEnd(1, firstRecord, at)), false},
        // Another archive apart from the first is weighed as libzip weighs it.
        {"another archive appended", base.bytes + movedOn(other, base.bytes.size()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(libzipNames(c.bytes).size(), 3u);
        const std::unique_ptr<ChatZipArchive> archive = ChatZipArchive::open(c.bytes);
        EXPECT_EQ(archive != nullptr, c.opens);
        if (archive) {
            EXPECT_EQ(namesOf(*archive), libzipNames(c.bytes));
        }
        std::string detail;
        EXPECT_NE(fuzzzip::directoryAgreement(c.bytes, &detail), fuzzzip::Agreement::Differs) << detail;
    }
}

// Of copies that read, libzip keeps the first unless its local headers
// disagree with it or a later one that agrees reaches further: the check
// keeps the copy libzip keeps, placed where its records point, and refuses
// the archive where which one that is depends on what it cannot be sure of.
TEST(ChatZipLayout, CopiesReadWhereLibzipKeepsThem) {
    const std::string json = R"([{"title":"A"}])";
    const testing::CraftedZip one =
        craftZip({{"a/conversations.json", json}, {"b/conversations.json", json}, {"c/conversations.json", json}});
    const uint64_t length = one.bytes.size();
    std::string renamed = one.bytes;  // the first local header names another entry than its record
    renamed[30] = 'z';
    std::string retimed = one.bytes;  // its time differs as written (libzip compares the times they stand for)
    retimed[10] = '\x01';
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::vector<bool>> inFirstCopy;  // where each kept record points; nullopt: refused
    };
    const Case cases[] = {
        {"the second copy moved on", one.bytes + movedOn(one, length), std::vector<bool>{true, true, true}},
        {"the second copy's first record left at the first copy's data", one.bytes + movedOn(one, length, 1),
         std::vector<bool>{true, false, false}},
        {"the first copy's local header names another entry", renamed + movedOn(one, length),
         std::vector<bool>{false, false, false}},
        {"the first copy's local header's time differs as written", retimed + movedOn(one, length), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(libzipNames(c.bytes).size(), 3u);
        const std::unique_ptr<ChatZipArchive> archive = ChatZipArchive::open(c.bytes);
        EXPECT_EQ(archive != nullptr, c.inFirstCopy.has_value());
        const auto readAt = [&c](uint64_t offset, size_t size) { return c.bytes.substr(offset, size); };
        const std::optional<ChatZipLayout> layout = ChatZipLayout::read(readAt, c.bytes.size());
        ASSERT_EQ(layout.has_value(), c.inFirstCopy.has_value());
        if (layout) {
            std::vector<bool> inFirstCopy;
            for (const auto& record : layout->records) inFirstCopy.push_back(record.start < length);
            EXPECT_EQ(inFirstCopy, *c.inFirstCopy);
        }
        std::string detail;
        EXPECT_NE(fuzzzip::directoryAgreement(c.bytes, &detail), fuzzzip::Agreement::Differs) << detail;
    }
}

// Copies of an archive cost the check a directory each and one reading of
// the local headers, and end records naming one directory many times are
// refused without reading it: libzip would read it once for each.
TEST(ChatZipLayout, CopiesCostADirectoryEach) {
    std::vector<CraftedEntry> entries(200, CraftedEntry{"", "", false});
    for (size_t i = 0; i < entries.size(); ++i) entries[i].name = "x/" + std::to_string(i);
    const testing::CraftedZip one = craftZip(entries);
    const uint64_t length = one.bytes.size();
    ASSERT_LT(3 * length, 65536u);
    SparseArchive plain;
    plain.append(one.bytes);
    Reads baseline;
    ASSERT_TRUE(ChatZipLayout::read(plain.reader(baseline), plain.size));

    struct Case {
        const char* name;
        std::vector<std::string> copies;
        bool reads;
        uint64_t directories;  // read
    };
    const std::string end = one.bytes.substr(one.bytes.size() - 22);
    const Case cases[] = {
        {"twice", {one.bytes, one.bytes}, true, 1},
        {"three times, then zip -A", {one.bytes, one.bytes, movedOn(one, 2 * length)}, true, 2},
        {"each copy moved on", {one.bytes, movedOn(one, length), movedOn(one, 2 * length)}, true, 3},
        {"the end record five times", {one.bytes, end, end, end, end}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SparseArchive archive;
        for (const auto& copy : c.copies) archive.append(copy);
        Reads reads;
        const std::optional<ChatZipLayout> layout = ChatZipLayout::read(archive.reader(reads), archive.size);
        EXPECT_EQ(layout.has_value(), c.reads);
        if (layout) {
            EXPECT_EQ(layout->records.size(), entries.size());
            EXPECT_EQ(layout->directoryStart, one.directoryStart);
            EXPECT_TRUE(layout->disjoint());
        }
        // The tail (here the whole archive), each directory once, and the
        // local headers once, with room for their names where compared.
        const uint64_t directoryBytes = length - 22 - one.directoryStart;
        const uint64_t headers = c.reads ? one.directoryStart + 256 : 0;
        EXPECT_LE(reads.bytes, archive.size + c.directories * directoryBytes + headers);
        EXPECT_LE(reads.calls, 1 + c.directories + (c.reads ? 1 : 0));
    }
}

// A run of `count` bare central records (every field zero, no name) and end
// records naming it from each of the first records given, in that order.
std::string bareRun(size_t count, const std::vector<size_t>& namedFrom) {
    std::string record(46, '\0');
    record.replace(0, 4, "PK\x01\x02", 4);
    std::string bytes;
    bytes.reserve(count * record.size() + namedFrom.size() * 22);
    for (size_t i = 0; i < count; ++i) bytes += record;
    for (size_t from : namedFrom) bytes += craftEnd(count - from, (count - from) * record.size(), from * record.size());
    return bytes;
}

// Directories that read are compared by a digest of their records, never
// held side by side: four end records naming one run of records from four
// consecutive records (four directories that read and differ) hold at most
// what one of them does, whichever the end records name first, and are
// refused after two passes. What the passes hold comes from the read's budget,
// and all of it goes back; where it would pass the budget, the read stops there.
TEST(ChatZipLayout, DirectoriesThatReadAreComparedHoldingOneOfThem) {
    constexpr size_t kRecords = 50000;
    const auto readWith = [](const std::string& bytes, MemoryBudget& budget, Reads& reads) {
        SparseArchive archive;
        archive.append(bytes);
        ChatReadCeiling ceiling;
        return ChatZipLayout::read(archive.reader(reads), archive.size, ceiling, budget);
    };
    MemoryBudget one;
    Reads oneReads;
    ASSERT_TRUE(readWith(bareRun(kRecords, {0}), one, oneReads));
    const size_t onePeak = one.peak();
    ASSERT_GT(onePeak, kRecords * 46);
    EXPECT_EQ(one.held(), 0u);

    struct Case {
        const char* name;
        std::vector<size_t> namedFrom;
    };
    const Case cases[] = {
        {"the largest named first", {0, 1, 2, 3}},
        {"the smallest named first", {3, 2, 1, 0}},
        {"the two smallest named last", {0, 1, 3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = bareRun(kRecords, c.namedFrom);
        MemoryBudget budget;
        Reads reads;
        EXPECT_FALSE(readWith(bytes, budget, reads));
        EXPECT_EQ(budget.held(), 0u);
        // One directory's records, and where another's put their local headers.
        EXPECT_LE(budget.peak(), onePeak + 2 * kRecords * sizeof(uint64_t)) << budget.peak() << " against " << onePeak;
        // The tail, and two directories at most.
        EXPECT_LE(reads.bytes, 65536 + 22 * 4 + 2 * (kRecords * 46 + 46));

        MemoryBudget small(onePeak / 2);
        Reads smallReads;
        EXPECT_THROW(readWith(bytes, small, smallReads), ChatBudgetExceeded);
        EXPECT_TRUE(small.exceeded());
        EXPECT_EQ(small.held(), 0u);
    }
}

// Where a copy named before the one read first reads too, libzip keeps it:
// the layout then places that copy's local headers, having held only where
// its records put them. Here the first copy's directory is also named with
// a larger size, so that its pass comes after the second copy's.
TEST(ChatZipLayout, TheCopyLibzipKeepsIsPlacedWhereItsRecordsPointWhicheverWasReadFirst) {
    std::vector<CraftedEntry> entries(300, CraftedEntry{"", "", false});
    for (size_t i = 0; i < entries.size(); ++i) entries[i].name = "x/" + std::to_string(i);
    const testing::CraftedZip one = craftZip(entries);
    const std::string directory = directoryOf(one);
    const std::string bytes = one.bytes + movedOn(one, one.bytes.size()) +
                              craftEnd(entries.size(), directory.size() + 1000, one.directoryStart);
    const std::vector<std::string> libzip = libzipNames(bytes);
    ASSERT_EQ(libzip.size(), entries.size());
    SparseArchive archive;
    archive.append(bytes);
    Reads reads;
    const std::optional<ChatZipLayout> layout = ChatZipLayout::read(archive.reader(reads), archive.size);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->directoryStart, one.directoryStart);
    ASSERT_EQ(layout->records.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_LE(layout->records[i].end, one.directoryStart);
    EXPECT_TRUE(layout->disjoint());
    std::string detail;
    EXPECT_EQ(fuzzzip::directoryAgreement(bytes, &detail), fuzzzip::Agreement::Same) << detail;
}

// Another directory is read no further than the largest that read: where its
// records run on past that, the archive is refused unread rather than read
// for as long as the records run (here a directory of every record twice,
// whose end record's count is wrong, so that libzip reads the first).
TEST(ChatZipLayout, ALargerDirectoryIsReadNoFurtherThanTheOneThatRead) {
    const std::string json = R"([{"title":"A"}])";
    const testing::CraftedZip base =
        craftZip({{"a/conversations.json", json}, {"b/conversations.json", json}, {"c/conversations.json", json}});
    const std::string directory = directoryOf(base);
    const uint64_t twiceAt = base.bytes.size();
    const std::string bytes = base.bytes + directory + directory + craftEnd(5, 2 * directory.size(), twiceAt);
    ASSERT_EQ(libzipNames(bytes).size(), 3u);
    SparseArchive archive;
    archive.append(bytes);
    Reads reads;
    EXPECT_FALSE(ChatZipLayout::read(archive.reader(reads), archive.size));
    EXPECT_LE(reads.bytes, archive.size + 2 * directory.size() + 46);
    EXPECT_LE(reads.calls, 3u);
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
