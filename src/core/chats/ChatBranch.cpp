/*
 * Picks one root-to-leaf path out of messages linked by parent ids. Both public methods first
 * index the entries by id, then check the shape of the links, and only then climb from a leaf with
 * walkUp(). They differ when the shape is wrong: pathToLeaf() returns nothing, while
 * latestBranch() falls back to every position in list order.
 */
#include "chats/ChatBranch.h"

#include "text/SeededHash.h"

#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace vt {

namespace {

using Positions = std::unordered_map<std::u16string_view, size_t, SeededHash>;

// Positions by id; nothing when an entry has no id or two share one.
std::optional<Positions> positionsById(const std::vector<ChatBranch::Entry>& entries) {
    // The keys are views into the entries' own ids, so the entries must outlive the map unchanged.
    Positions positions;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].id) return std::nullopt;
        if (!positions.emplace(*entries[i].id, i).second) return std::nullopt;
    }
    return positions;
}

// Follows parents from the position up; stops at an unknown parent or, when
// stopAtRepeat, a repeat. Nothing on a repeat otherwise. Root first.
std::optional<std::vector<size_t>> walkUp(const std::vector<ChatBranch::Entry>& entries, const Positions& positions,
                                          size_t start, bool stopAtRepeat) {
    std::vector<size_t> path;
    std::unordered_set<size_t> seen;
    size_t at = start;
    while (true) {
        if (!seen.insert(at).second) {
            if (stopAtRepeat) break;
            return std::nullopt;
        }
        path.push_back(at);
        const auto& parent = entries[at].parent;
        if (!parent) break;
        auto it = positions.find(*parent);
        if (it == positions.end()) break;
        at = it->second;
    }
    // Collected leaf first, so it is turned round: climbing 4, 2, 0 returns 0, 2, 4.
    return std::vector<size_t>(path.rbegin(), path.rend());
}

std::vector<size_t> listOrder(size_t count) {
    std::vector<size_t> all(count);
    std::iota(all.begin(), all.end(), size_t{0});
    return all;
}

}  // namespace

std::optional<std::vector<size_t>> ChatBranch::pathToLeaf(const std::vector<Entry>& entries,
                                                          const std::u16string& leaf) {
    std::optional<Positions> positions = positionsById(entries);
    if (!positions) return std::nullopt;
    auto leafAt = positions->find(leaf);
    if (leafAt == positions->end()) return std::nullopt;
    size_t roots = 0;
    for (const auto& entry : entries) {
        // A parent id that no entry carries also makes a root here, whereas latestBranch() gives
        // up on one.
        if (!entry.parent || !positions->contains(*entry.parent)) ++roots;
    }
    if (roots != 1) return std::nullopt;
    // One root does not rule out a separate ring of parents; a leaf on or below such a ring makes
    // walkUp() return nothing.
    return walkUp(entries, *positions, leafAt->second, false);
}

std::vector<size_t> ChatBranch::latestBranch(const std::vector<Entry>& entries) {
    std::vector<size_t> all = listOrder(entries.size());
    std::optional<Positions> positions = positionsById(entries);
    if (entries.empty() || !positions) return all;
    size_t roots = 0;
    std::unordered_set<std::u16string_view, SeededHash> parents;
    for (const auto& entry : entries) {
        if (!entry.parent) {
            ++roots;
        } else if (!positions->contains(*entry.parent)) {
            return all;
        } else {
            parents.insert(*entry.parent);
        }
    }
    if (roots != 1) return all;

    std::optional<size_t> newest;
    size_t leaves = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // A leaf is an entry that no other names as parent. The id is present, as positionsById()
        // refuses entries without one.
        if (parents.contains(*entries[i].id)) continue;
        ++leaves;
        // One undated leaf is enough to give up, since it might be the newest.
        if (!entries[i].at) return all;
        // With >=, equal times go to the leaf later in the list.
        if (!newest || *entries[i].at >= *entries[*newest].at) newest = i;
    }
    // A single leaf means there is no branch to choose, so the list order stands.
    if (leaves <= 1 || !newest) return all;
    // Stopping at a repeat leaves walkUp() no way to return nothing, so the result can be
    // dereferenced. With 1 and 2 both under root 0, timed 10 and 20, the answer is 0, 2.
    return *walkUp(entries, *positions, *newest, true);
}

}  // namespace vt
