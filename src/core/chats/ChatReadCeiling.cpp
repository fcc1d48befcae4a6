/*
 * Keeps the accounts of a chat read: work is charged to the current file's share, memory held by
 * rows to a cap. Payments become units through the cost table and end in spend(), which throws on
 * a stop, a passed share or passed row memory. beginShare() opens a file's account, sizeShare()
 * sets it by the file's bytes, and settleShare() drops what a failed file left unspent.
 */
#include "chats/ChatReadCeiling.h"

#include "chats/ChatReadStopped.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace vt {

namespace {

// The lowest memory limit of the control group at `path` (under `root`) and
// of the groups above it; UINT64_MAX where none is set or readable.
uint64_t groupLimit(const std::filesystem::path& root, std::string path, const char* file) {
    uint64_t lowest = UINT64_MAX;
    while (true) {
        // Leading slashes are cut because joining an absolute path would replace root; "/" and ""
        // both give root itself.
        std::ifstream in(root / path.substr(std::min(path.size(), path.find_first_not_of('/'))) / file);
        uint64_t limit = 0;
        if (in >> limit) lowest = std::min(lowest, limit);  // "max" (no limit) reads as nothing
        if (path.empty() || path == "/") return lowest;
        const size_t slash = path.find_last_of('/');
        // "/a/b" is followed by "/a" and then by "", the root group, where the loop ends.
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
        // A version 2 line, such as "0::/x", names no controllers.
        if (controllers.empty()) limit = groupLimit("/sys/fs/cgroup", path, "memory.max");
        // The added commas make only a whole name match, not one that merely contains "memory".
        if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            limit = groupLimit("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes");
        }
        if (limit > 0) usable = usable == 0 ? limit : std::min(usable, limit);
    }
    return usable == UINT64_MAX ? 0 : usable;
}

}  // namespace

uint64_t ChatReadCeiling::machineMemory() {
    static const uint64_t memory = usableMemory();
    return memory;
}

uint64_t ChatReadCeiling::machineRowMemoryCap() { return rowMemoryCapFor(machineMemory()); }

void ChatReadCeiling::checkStop() const {
    ChatReadStopped::throwIfRequested(stop_);
}

uint64_t ChatReadCeiling::Tally::work() const {
    uint64_t total = 0;
    for (const Cost& c : kCosts) total = sum(total, cost(c.kind, counts[index(c.kind)]));
    return total;
}

void ChatReadCeiling::pay(Kind kind, uint64_t count) { pay({{kind, count}}); }

void ChatReadCeiling::pay(std::initializer_list<std::pair<Kind, uint64_t>> done) {
    uint64_t units = 0;
    for (const auto& [kind, count] : done) {
        uint64_t& total = tally_.counts[index(kind)];
        // Charged from the running total before it is raised: at 1 unit per 8, 3 more after 6 pay
        // 9/8 - 6/8 = 1 unit, where 3 alone would pay 0.
        units = sum(units, owed(kind, total, count));
        total = sum(total, count);
    }
    spend(units);
}

void ChatReadCeiling::parsed(const EcmaJson::Counts& read, bool wholeTree) {
    pay({{Kind::Value, read.values},
         {Kind::Container, read.containers},
         {Kind::Member, read.members},
         {Kind::TreeValue, wholeTree ? read.values : 0}});
}

EcmaJson::Watch ChatReadCeiling::watch(bool wholeTree) {
    EcmaJson::Watch watch;
    watch.onValues = [this, wholeTree](const EcmaJson::Counts& read) { parsed(read, wholeTree); };
    return watch;
}

void ChatReadCeiling::beginShare() {
    shareStart_ = spent_;
    // Cleared first, or sizeBought() would take the previous file's amount out of readBought_.
    fileBought_ = 0;
    sizeShare({});
}

void ChatReadCeiling::sizeShare(ReadBytes bytes) { sizeBought(share_.bought(bytes)); }

void ChatReadCeiling::settleShare() { sizeBought(std::min(fileBought_, spent_ - shareStart_)); }

void ChatReadCeiling::sizeBought(uint64_t bought) {
    // The file's earlier amount comes out first, so sizing a share again replaces it instead of
    // adding to it.
    readBought_ = sum(readBought_ - fileBought_, bought);
    fileBought_ = bought;
    const uint64_t readEnd = sum(product(share_.readFloors, share_.floor), readBought_);
    // The outer max keeps the end from falling before the start, which would make share() wrap.
    shareEnd_ = std::max(shareStart_, std::min(sum(shareStart_, std::max(bought, share_.floor)), readEnd));
}

void ChatReadCeiling::spend(uint64_t units) {
    checkStop();
    const bool room = fits(units);
    // With the end at 100 and 90 spent, a payment of 50 leaves 101: smaller payments then fail
    // too, and the next share starts from there.
    spent_ = room ? spent_ + units : sum(shareEnd_, 1);
    if (!room || rowMemoryPassed()) throw Passed();
}

bool ChatReadCeiling::takeRowMemory(uint64_t bytes) {
    // Bytes that pass the cap stay counted until giveRowMemory() takes them back.
    rowMemory_ = sum(rowMemory_, bytes);
    return !rowMemoryPassed();
}

}  // namespace vt
