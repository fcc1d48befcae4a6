// A stored entry is read as it is, so its stated size buys a file's share of
// work: but only as far as the archive's data goes. One whose stated size
// spans a hole in a sparse archive buys no more than the bytes that hold data.

#include "ChatGptExportText.h"
#include "CraftedZip.h"
#include "chats/ChatConversationSink.h"
#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"
#include "chats/ChatIntake.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatRowBuilder.h"
#include "chats/ChatReadError.h"
#include "support/TempDir.h"
#include "text/MemoryBudget.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vt {
namespace {

// An export whose conversations are followed by a stored entry that states
// `span` bytes where it holds one, the rest a hole before the directory, so
// that the file takes the room of its conversations alone.
std::filesystem::path writeStoredSpanningAHole(const std::filesystem::path& path, uint64_t span) {
    const std::string pad = "pad.json";
    const testing::CraftedZip zip =
        testing::craftZip({{"conversations.json", testing::chatGptExport(300)}, {pad, "x", false}});
    std::string bytes = testing::movedOn(zip, span - 1, 2);
    const auto state = [&bytes, span](size_t at) {
        std::string size;
        testing::putLe(size, span, 4);
        bytes.replace(at, 4, size);
    };
    const size_t local = zip.data[1].start - 30 - pad.size();
    const size_t central = zip.directoryStart + 46 + std::string("conversations.json").size();
    for (const size_t at : {local + 18, local + 22, central + 20, central + 24}) state(at);  // compressed, then size
    const size_t end = zip.data[1].start + zip.data[1].size;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes.data(), end, 0), static_cast<ssize_t>(end));
    const std::string after = bytes.substr(end);
    EXPECT_EQ(::pwrite(fd, after.data(), after.size(), static_cast<off_t>(end + span - 1)), static_cast<ssize_t>(after.size()));
    ::close(fd);
    return path;
}

// At one unit a byte, whether zipped or stored, the archive's data buy too
// little for its conversations, and the read ends having spent about that:
// it never reads on into the hole, as it would had the hole's bytes counted.
TEST(ChatZipStoredSpan, AStoredEntrysHoleBuysNothing) {
    const test::TempDir dir;
    const uint64_t span = uint64_t{3} << 30;
    ChatFile file;
    file.name = u"export.zip";
    file.path = writeStoredSpanningAHole(dir / "export.zip", span);
    ChatReadCeiling ceiling(ChatReadCeiling::Share{1, 1, 1});
    MemoryBudget budget(ChatExportReader::kBaseBytes, ChatExportReader::kTextAllowance);
    const ChatConversationSink sink{[&](ChatConversation&& c) { ChatRowBuilder::build(c, 0, &ceiling); },
                                    [](size_t) {}};
    std::string failure;
    try {
        ChatIntake(ChatParserSet::standard()).read({file}, sink, budget, ceiling);
    } catch (const ChatReadError& error) {
        failure = error.what();
    }
    EXPECT_EQ(failure, "export.zip is too large to read.");
    EXPECT_LT(ceiling.spent(), span / 1024);
}

}  // namespace
}  // namespace vt
