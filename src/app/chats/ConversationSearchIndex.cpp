/*
 * Folds each row's title and preview once, then scans these copies in row order for each search.
 * The positions in a Result fit only the rows the index was built from, so replaced rows need a
 * new index.
 */
#include "chats/ConversationSearchIndex.h"

namespace vt {

ConversationSearchIndex::ConversationSearchIndex(const std::vector<ChatRow>& rows) {
    entries_.reserve(rows.size());
    for (const auto& row : rows) {
        entries_.push_back({fold(QString::fromStdString(row.title)), fold(QString::fromStdString(row.preview))});
    }
}

QString ConversationSearchIndex::fold(const QString& text) {
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

ConversationSearchIndex::Result ConversationSearchIndex::search(const QString& text, size_t limit) const {
    Result result;
    const bool everything = text.isEmpty();
    const QString needle = everything ? QString() : fold(text);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (!everything && !entry.title.contains(needle) && !entry.preview.contains(needle)) continue;
        // Tested only after a match, so exactly 500 matches at a limit of 500 leave more false,
        // and the 501st sets it and ends the scan.
        if (result.rows.size() >= limit) {
            result.more = true;
            break;
        }
        result.rows.push_back(static_cast<int>(i));
    }
    return result;
}

}  // namespace vt
