// The keyed hash of every table keyed by outside text: SipHash-1-3 as CPython
// computes it, a key of its own in every process, and keys made to share one
// value of std::hash spread over a table's buckets under it.

#include "text/SeededHash.h"

#include "support/CollidingKeys.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vt {
namespace {

using test::CollidingKeys;

// What a command prints, line by line.
std::vector<std::string> outputLines(const std::string& command) {
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return lines;
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    ::pclose(pipe);
    return lines;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The key CPython hashes under for PYTHONHASHSEED=seed: its first 16 bytes
// from the C library's old linear congruential generator, read as two words.
SeededHash::Key pythonKey(uint32_t seed) {
    std::array<unsigned char, 16> bytes{};
    uint32_t x = seed;
    for (unsigned char& byte : bytes) {
        x = x * 214013u + 2531011u;
        byte = static_cast<unsigned char>((x >> 16) & 0xff);
    }
    SeededHash::Key key{};
    for (int word = 0; word < 2; ++word) {
        for (int i = 7; i >= 0; --i) key[word] = (key[word] << 8) | bytes[8 * word + i];
    }
    return key;
}

// CPython 3.11 hashes bytes with SipHash-1-3 (hash(b) is that as a signed
// word, -1 taken as -2): every length up to four words and a long one, so each
// tail length and the word loop are checked against it.
TEST(SeededHash, IsSipHash13AsCPythonHashesBytes) {
    const std::vector<std::string> info = outputLines("python3 -c 'import sys; print(sys.hash_info.algorithm)' 2>/dev/null");
    if (info.empty() || info[0] != "siphash13") GTEST_SKIP() << "python3 with SipHash-1-3 is not available";
    std::mt19937 random(13);
    std::vector<std::string> texts;
    for (size_t size = 1; size <= 33; ++size) {
        std::string text(size, '\0');
        for (char& c : text) c = static_cast<char>(random());
        texts.push_back(text);
    }
    texts.emplace_back(1000, 'x');
    for (const uint32_t seed : {1u, 4242u}) {
        std::string command = "PYTHONHASHSEED=" + std::to_string(seed) +
                              " python3 -c 'import sys\nfor h in sys.argv[1:]: print(hash(bytes.fromhex(h)))'";
        for (const std::string& text : texts) command += " " + hex(text);
        const std::vector<std::string> answers = outputLines(command);
        ASSERT_EQ(answers.size(), texts.size());
        const SeededHash hash(pythonKey(seed));
        for (size_t i = 0; i < texts.size(); ++i) {
            auto expected = static_cast<int64_t>(hash.bytes(texts[i].data(), texts[i].size()));
            if (expected == -1) expected = -2;
            EXPECT_EQ(std::to_string(expected), answers[i]) << "seed " << seed << ", " << texts[i].size() << " bytes";
        }
    }
}

constexpr const char* kPrintHashVariable = "VT_SEEDED_HASH_PRINT";

// Run again as a child process, this prints the hash of one text under the
// process's key; otherwise it starts two such children and compares. Two keys
// given by hand, and two drawn, hash the text apart as well.
TEST(SeededHash, EveryProcessHashesUnderAKeyOfItsOwn) {
    const std::string text = "the same text";
    if (std::getenv(kPrintHashVariable)) {
        std::printf("hash %zu\n", SeededHash()(text));
        return;
    }
    std::array<char, 4096> self{};
    ASSERT_GT(::readlink("/proc/self/exe", self.data(), self.size() - 1), 0);
    const std::string command = std::string(kPrintHashVariable) + "=1 '" + self.data() +
                                "' --gtest_filter=SeededHash.EveryProcessHashesUnderAKeyOfItsOwn";
    std::set<std::string> hashes{"hash " + std::to_string(SeededHash()(text))};
    for (int child = 0; child < 2; ++child) {
        std::vector<std::string> lines = outputLines(command);
        const auto printed = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("hash "); });
        ASSERT_NE(printed, lines.end());
        hashes.insert(*printed);
    }
    EXPECT_EQ(hashes.size(), 3u) << "this process and two others";
    EXPECT_EQ(SeededHash()(text), SeededHash()(std::string_view(text))) << "one key for the whole process";

    EXPECT_NE(SeededHash({1, 2})(text), SeededHash({1, 3})(text));
    EXPECT_NE(SeededHash({1, 2})(text), SeededHash({3, 2})(text));
    EXPECT_NE(SeededHash::drawKey(), SeededHash::drawKey());
}

template <class Table>
size_t largestBucket(const Table& table) {
    size_t largest = 0;
    for (size_t bucket = 0; bucket < table.bucket_count(); ++bucket) largest = std::max(largest, table.bucket_size(bucket));
    return largest;
}

// Keys of one std::hash fill one bucket of a table under it: each look-up
// walks them all. Under the seeded hash they spread as any keys do, and a
// view finds its text.
TEST(SeededHash, KeysMadeToCollideUnderStdHashSpreadOverBuckets) {
    const std::vector<std::u16string> wide = CollidingKeys::utf16(15);
    const std::vector<std::string> narrow = CollidingKeys::utf8(15);
    ASSERT_EQ(wide.size(), 32768u);
    ASSERT_EQ(narrow.size(), 32768u);
    EXPECT_EQ(std::set(wide.begin(), wide.end()).size(), wide.size());
    EXPECT_EQ(std::set(narrow.begin(), narrow.end()).size(), narrow.size());

    std::set<size_t> stdWide, stdNarrow;
    for (const auto& key : wide) stdWide.insert(std::hash<std::u16string_view>()(key));
    for (const auto& key : narrow) stdNarrow.insert(std::hash<std::string_view>()(key));
    EXPECT_EQ(stdWide.size(), 1u) << "the keys share one value of std::hash";
    EXPECT_EQ(stdNarrow.size(), 1u) << "the keys share one value of std::hash";
    EXPECT_EQ(*stdWide.begin(), CollidingKeys::libraryHash(wide[0].data(), 2 * wide[0].size()));
    EXPECT_EQ(*stdNarrow.begin(), std::hash<std::string>()(narrow[0]));

    std::unordered_set<std::u16string, SeededHash> wideTable(wide.begin(), wide.end());
    std::unordered_map<std::string, size_t, SeededHash, std::equal_to<>> narrowTable;
    for (size_t i = 0; i < narrow.size(); ++i) narrowTable.emplace(narrow[i], i);
    EXPECT_LE(largestBucket(wideTable), 16u);
    EXPECT_LE(largestBucket(narrowTable), 16u);
    for (size_t i = 0; i < narrow.size(); i += 97) {
        const auto found = narrowTable.find(std::string_view(narrow[i]));
        ASSERT_NE(found, narrowTable.end());
        EXPECT_EQ(found->second, i);
        EXPECT_TRUE(wideTable.contains(wide[i]));
    }
}

}  // namespace
}  // namespace vt
