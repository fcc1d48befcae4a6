#include "chats/ChatReadCeiling.h"

#include "chats/ChatReadStopped.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace vt {

namespace {

// The lowest memory limit of the control group at `path` (under `root`) and
// of the groups above it; UINT64_MAX where none is set or readable.
uint64_t groupLimit(const std::filesystem::path& root, std::string path, const char* file) {
    uint64_t lowest = UINT64_MAX;
    while (true) {
        std::ifstream in(root / path.substr(std::min(path.size(), path.find_first_not_of('/'))) / file);
        uint64_t limit = 0;
        if (in >> limit) lowest = std::min(lowest, limit);  // "max" (no limit) reads as nothing
        if (path.empty() || path == "/") return lowest;
        const size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
}

// The memory this process may use: the machine's, or less where a control
// group (v1 or v2) limits it.
uint64_t usableMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    uint64_t usable = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        uint64_t limit = UINT64_MAX;
        if (controllers.empty()) limit = groupLimit("/sys/fs/cgroup", path, "memory.max");
        if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            limit = groupLimit("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes");
        }
        if (limit > 0) usable = usable == 0 ? limit : std::min(usable, limit);
    }
    return usable == UINT64_MAX ? 0 : usable;
}

}  // namespace

uint64_t ChatReadCeiling::machineRowTextCap() {
    static const uint64_t cap = rowTextCapFor(usableMemory());
    return cap;
}

void ChatReadCeiling::checkStop() const {
    ChatReadStopped::throwIfRequested(stop_);
}

namespace {

// count × weight, saturating.
uint64_t weighed(uint64_t count, uint64_t weight) { return count > UINT64_MAX / weight ? UINT64_MAX : count * weight; }

uint64_t sum(std::initializer_list<uint64_t> parts) {
    uint64_t total = 0;
    for (uint64_t part : parts) total = part > UINT64_MAX - total ? UINT64_MAX : total + part;
    return total;
}

// What `more` of a kind costs, paid one unit for every `per` of it: counted
// from the kind's running total, so that small pieces pay in full over time.
uint64_t owed(uint64_t& total, uint64_t more, uint64_t per) {
    const uint64_t before = total / per;
    total += more;
    return total / per - before;
}

}  // namespace

uint64_t ChatReadCeiling::Tally::work() const {
    return sum({weighed(opened, kOpenWork), inflated, weighed(values, kValueWork),
                weighed(containers, kContainerWork), weighed(members, kMemberWork),
                textUnits / kTextUnitsPerWork, weighed(markdownLines, kMarkdownLineWork),
                markdownUnits / kMarkdownUnitsPerWork, weighed(htmlPieces, kHtmlPieceWork),
                weighed(htmlUnits, kHtmlUnitWork), weighed(directoryRecords, kDirectoryRecordWork),
                weighed(listedEntries, kEntryListWork), weighed(archiveReads, kEntryListWork), archiveBytes});
}

void ChatReadCeiling::opened() {
    ++tally_.opened;
    spend(kOpenWork);
}

void ChatReadCeiling::inflated(uint64_t bytes) {
    tally_.inflated += bytes;
    spend(bytes);
}

void ChatReadCeiling::parsed(const EcmaJson::Counts& read) {
    tally_.values += read.values;
    tally_.containers += read.containers;
    tally_.members += read.members;
    spend(sum({weighed(read.values, kValueWork), weighed(read.containers, kContainerWork),
               weighed(read.members, kMemberWork)}));
}

EcmaJson::Watch ChatReadCeiling::watch() {
    EcmaJson::Watch watch;
    watch.onValues = [this](const EcmaJson::Counts& read) { parsed(read); };
    return watch;
}

void ChatReadCeiling::scannedText(uint64_t units) { spend(owed(tally_.textUnits, units, kTextUnitsPerWork)); }

void ChatReadCeiling::readMarkdown(uint64_t lines, uint64_t units) {
    tally_.markdownLines += lines;
    spend(sum({weighed(lines, kMarkdownLineWork), owed(tally_.markdownUnits, units, kMarkdownUnitsPerWork)}));
}

void ChatReadCeiling::readHtml(uint64_t pieces, uint64_t units) {
    tally_.htmlPieces += pieces;
    tally_.htmlUnits += units;
    spend(sum({weighed(pieces, kHtmlPieceWork), weighed(units, kHtmlUnitWork)}));
}

void ChatReadCeiling::readDirectory(uint64_t records) {
    tally_.directoryRecords += records;
    spend(weighed(records, kDirectoryRecordWork));
}

void ChatReadCeiling::listed(uint64_t entries) {
    tally_.listedEntries += entries;
    spend(weighed(entries, kEntryListWork));
}

void ChatReadCeiling::readArchive(uint64_t bytes) {
    ++tally_.archiveReads;
    tally_.archiveBytes += bytes;
    spend(sum({kEntryListWork, bytes}));
}

void ChatReadCeiling::spend(uint64_t units) {
    checkStop();
    const bool room = fits(units);
    spent_ = room ? spent_ + units : maxWork_ + 1;
    if (!room) throw Passed();
}

bool ChatReadCeiling::takeRowText(uint64_t bytes) {
    rowText_ += bytes;
    return rowText_ <= maxRowText_;
}

}  // namespace vt
