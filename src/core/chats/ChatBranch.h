#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// Picking one branch of a message tree whose messages name their parents, as
// DeepSeek's message lists and Grok's responses do. Entries refer to messages
// by position so that the caller keeps its own message values.
class ChatBranch {
public:
    struct Entry {
        std::optional<std::u16string> id;
        std::optional<std::u16string> parent;
        std::optional<double> at;  // milliseconds since 1970
    };

    // The positions from the root to the leaf, when the entries form one clean
    // tree that holds the leaf; nothing otherwise.
    static std::optional<std::vector<size_t>> pathToLeaf(const std::vector<Entry>& entries,
                                                         const std::u16string& leaf);

    // The positions of the branch that ends at the newest leaf, root first; all
    // positions in list order when the entries do not form one clean tree or the
    // newest leaf cannot be told.
    static std::vector<size_t> latestBranch(const std::vector<Entry>& entries);
};

}  // namespace vt
