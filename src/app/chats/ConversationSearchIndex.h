#pragma once

#include "chats/ChatRow.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace vt {

// The conversations' titles and previews prepared once per read (composed
// and case-folded), so that each keystroke in the search is one cheap pass.
class ConversationSearchIndex {
public:
    ConversationSearchIndex() = default;
    explicit ConversationSearchIndex(const std::vector<ChatRow>& rows);

    size_t size() const { return entries_.size(); }

    // The searchable form of a text: NFC, then case-folded.
    static QString fold(const QString& text);

    struct Result {
        std::vector<int> rows;  // positions in the rows, in their order
        bool more = false;      // more rows matched than `limit`
    };
    // The rows whose title, or else whose preview, contains the search text
    // (case-insensitive, accents significant). An empty search matches
    // every row; a search of blanks is a search. At most `limit` are returned.
    Result search(const QString& text, size_t limit) const;

private:
    struct Entry {
        QString title;
        QString preview;
    };
    std::vector<Entry> entries_;
};

}  // namespace vt
