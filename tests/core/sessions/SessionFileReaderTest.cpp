#include "sessions/SessionFileReader.h"
#include "sessions/SessionIdentityError.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

#include <fstream>

namespace vt {
namespace {

namespace fs = std::filesystem;

class SessionFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vt-session-file-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ / "s.jsonl";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }

    // Reads the file, calling `during` after the first line; returns the lines.
    std::vector<std::string> read(SessionFileReader::Result& result, const std::function<void()>& during = {}) {
        std::vector<std::string> lines;
        result = SessionFileReader::read(path_, [&](std::string_view line) {
            lines.emplace_back(line);
            if (lines.size() == 1 && during) during();
        });
        return lines;
    }

    static std::string join(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines) all += line;
        return all;
    }

    static std::array<uint8_t, 32> sha256(const std::string& bytes) {
        std::array<uint8_t, 32> digest{};
        SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
        return digest;
    }

    // Many lines, several chunks long: more than is read ahead of the
    // first line's handler.
    static std::string manyLines() {
        std::string bytes;
        for (int i = 0; bytes.size() < 6 * SessionFileReader::kChunkSize; ++i) {
            bytes += "{\"n\":" + std::to_string(i) + ",\"text\":\"" + std::string(i % 700, 'x') + "\"}\n";
        }
        return bytes;
    }

    fs::path dir_;
    fs::path path_;
};

TEST_F(SessionFileReaderTest, HandsOnEveryLineWithItsLineFeed) {
    const std::string huge(5 * SessionFileReader::kChunkSize + 17, 'h');
    const std::string bytes = "a\r\n\n" + huge + "\nlast";
    write(bytes);
    SessionFileReader::Result result;
    const auto lines = read(result);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "a\r\n");
    EXPECT_EQ(lines[1], "\n");
    EXPECT_EQ(lines[2], huge + "\n");
    EXPECT_EQ(lines[3], "last");
    EXPECT_EQ(result.sha256, sha256(bytes));
    EXPECT_EQ(result.byteSize, static_cast<int64_t>(bytes.size()));
}

// Files are read in pieces of different sizes (small ones on the reading
// thread, larger ones ahead of it, after a first piece read at once): every
// size around those edges gives its lines whole and the hash of its bytes.
TEST_F(SessionFileReaderTest, EverySizeGivesItsLinesAndHashWhole) {
    constexpr size_t kKiB = 1024;
    const size_t sizes[] = {1,           16 * kKiB - 1, 16 * kKiB,     16 * kKiB + 1,  32 * kKiB,
                            32 * kKiB + 1, 80 * kKiB - 1, 80 * kKiB + 1, 1024 * kKiB - 1, 1024 * kKiB + 1,
                            3 * 1024 * kKiB + 7};
    for (const size_t size : sizes) {
        std::string bytes;
        for (size_t i = 0; bytes.size() < size; ++i) {
            bytes += std::string(i * 37 % 3000, 'a' + static_cast<char>(i % 26));
            bytes += '\n';
        }
        bytes.resize(size);
        write(bytes);
        SessionFileReader::Result result;
        const auto lines = read(result);
        EXPECT_EQ(join(lines), bytes) << size;
        EXPECT_EQ(result.sha256, sha256(bytes)) << size;
        EXPECT_EQ(result.byteSize, static_cast<int64_t>(size));
        for (size_t i = 0; i + 1 < lines.size(); ++i) ASSERT_EQ(lines[i].back(), '\n') << size;
    }
}

TEST_F(SessionFileReaderTest, FileCutShortWhileReadingGivesTheBytesRead) {
    write(manyLines());
    SessionFileReader::Result result;
    const auto lines = read(result, [&] { fs::resize_file(path_, 100); });
    const std::string seen = join(lines);
    EXPECT_LT(seen.size(), manyLines().size());
    EXPECT_EQ(result.byteSize, static_cast<int64_t>(seen.size()));
    EXPECT_EQ(result.sha256, sha256(seen));
}

TEST_F(SessionFileReaderTest, FileGrowingWhileReadingGivesTheBytesItHadWhenOpened) {
    const std::string bytes = manyLines();
    write(bytes);
    SessionFileReader::Result result;
    const auto lines = read(result, [&] {
        std::ofstream(path_, std::ios::binary | std::ios::app) << std::string(SessionFileReader::kChunkSize, 'g');
    });
    EXPECT_EQ(join(lines), bytes);
    EXPECT_EQ(result.sha256, sha256(bytes));
}

TEST_F(SessionFileReaderTest, FileRemovedWhileReadingIsReadWhole) {
    const std::string bytes = manyLines();
    write(bytes);
    SessionFileReader::Result result;
    const auto lines = read(result, [&] { fs::remove(path_); });
    EXPECT_EQ(join(lines), bytes);
    EXPECT_EQ(result.byteSize, static_cast<int64_t>(bytes.size()));
}

TEST_F(SessionFileReaderTest, FileReplacedByAShorterOneKeepsItsOwnBytes) {
    write(manyLines());
    SessionFileReader::Result result;
    const auto lines = read(result, [&] {
        // Truncate, then write different, shorter content in place.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << "{\"other\":1}\n";
    });
    const std::string seen = join(lines);
    EXPECT_EQ(result.byteSize, static_cast<int64_t>(seen.size()));
    EXPECT_EQ(result.sha256, sha256(seen));
}

// A read given up half-way (the handler threw) leaves nothing behind for the
// next read on the same thread: its hash covers its own bytes only.
TEST_F(SessionFileReaderTest, AnAbandonedReadDoesNotSpillIntoTheNext) {
    const std::string bytes = manyLines();
    write(bytes);
    for (int round = 0; round < 3; ++round) {
        size_t seen = 0;
        EXPECT_THROW(SessionFileReader::read(path_,
                                             [&](std::string_view) {
                                                 if (++seen == 500) throw std::runtime_error("stop");
                                             }),
                     std::runtime_error);
        SessionFileReader::Result result;
        EXPECT_EQ(join(read(result)), bytes);
        EXPECT_EQ(result.sha256, sha256(bytes));
    }
}

// A line handler may read another file on the same thread while its own read
// is under way (its read-ahead still filling and hashing): each read, nested
// two deep here, gives exactly its own lines and hash. All three files are
// read ahead and span several pieces.
TEST_F(SessionFileReaderTest, ReadsStartedByALineHandlerKeepTheirOwnBytes) {
    const std::string outer = manyLines();
    std::string inner;
    for (int i = 0; inner.size() < 700 * 1024; ++i) inner += "inner " + std::to_string(i) + std::string(i % 300, 'i') + "\n";
    std::string innermost;
    for (int i = 0; innermost.size() < 200 * 1024; ++i) innermost += std::string(i % 90, 'z') + "\n";
    write(outer);
    const fs::path innerPath = dir_ / "inner.jsonl";
    const fs::path innermostPath = dir_ / "innermost.jsonl";
    std::ofstream(innerPath, std::ios::binary) << inner;
    std::ofstream(innermostPath, std::ios::binary) << innermost;

    const auto count = [](const std::string& bytes) { return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')); };
    size_t nestedReads = 0;
    const auto readNested = [&](const fs::path& path, const std::string& expected, const std::function<void()>& during) {
        std::string seen;
        size_t lineCount = 0;
        const SessionFileReader::Result result = SessionFileReader::read(path, [&](std::string_view line) {
            seen.append(line);
            if (++lineCount == 2 && during) during();
        });
        ++nestedReads;
        EXPECT_EQ(lineCount, count(expected)) << path;
        EXPECT_TRUE(seen == expected) << path << ": " << seen.size() << " of " << expected.size() << " bytes";
        EXPECT_EQ(result.sha256, sha256(expected)) << path;
        EXPECT_EQ(result.byteSize, static_cast<int64_t>(expected.size())) << path;
    };
    std::string seen;
    size_t lineCount = 0;
    const SessionFileReader::Result result = SessionFileReader::read(path_, [&](std::string_view line) {
        seen.append(line);
        ++lineCount;
        if (lineCount == 1 || lineCount % 700 == 0) {
            readNested(innerPath, inner, [&] { readNested(innermostPath, innermost, {}); });
        }
    });
    EXPECT_EQ(lineCount, count(outer));
    EXPECT_TRUE(seen == outer) << seen.size() << " of " << outer.size() << " bytes";
    EXPECT_EQ(result.sha256, sha256(outer));
    EXPECT_EQ(result.byteSize, static_cast<int64_t>(outer.size()));
    EXPECT_GT(nestedReads, 6u);
}

// Several threads at once, each reading files whose lines outgrow the
// buffer many times over (their own mappings, grown while the companions
// write into them), give each file's lines and hash; under ThreadSanitizer
// this shows that the growth of one thread's buffer is never taken for a
// race with another's companion.
TEST_F(SessionFileReaderTest, ConcurrentReadsOfHugeLinesKeepTheirBytes) {
    constexpr int kThreads = 4;
    std::vector<std::string> contents;
    for (int i = 0; i < kThreads; ++i) {
        std::string bytes = "{\"first\":" + std::to_string(i) + "}\n";
        bytes += std::string((3 + i) * 1024 * 1024 + 11 * i, static_cast<char>('a' + i)) + "\n";
        bytes += std::string(70 * 1024, 'z') + "\nlast";
        contents.push_back(std::move(bytes));
        std::ofstream(dir_ / ("huge" + std::to_string(i) + ".jsonl"), std::ios::binary) << contents.back();
    }
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                const int file = (t + round) % kThreads;
                std::string seen;
                const SessionFileReader::Result result = SessionFileReader::read(
                    dir_ / ("huge" + std::to_string(file) + ".jsonl"), [&](std::string_view line) { seen.append(line); });
                if (seen != contents[file] || result.sha256 != sha256(contents[file])) ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace vt
