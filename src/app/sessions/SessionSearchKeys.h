#pragma once

#include "model/SessionRow.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace vt {

// The sessions search's side of every model row, kept between keystrokes:
// the display title and the project, NFC-normalised and case-folded once.
// A key is made again only when its row's title or location changes, so a
// keystroke compares folded texts instead of normalising every row anew.
class SessionSearchKeys {
public:
    // Case-insensitive, accents significant, both sides NFC: `needle` is in
    // `haystack` as SessionsPresenter::containsText has it exactly when
    // fold(needle) is in fold(haystack).
    static QString fold(const QString& text);

    // Follows the model's row list, keeping the keys of rows that did not change.
    void update(const std::vector<SessionRow>& rows);
    // Follows one row replaced in place.
    void update(int index, const SessionRow& row);

    // Whether model row `index` matches an already folded, non-empty needle.
    bool matches(int index, const QString& foldedNeedle) const;
    std::size_t size() const { return keys_.size(); }

private:
    struct Key {
        bool made = false;
        std::string url;                   // what the keys were made from
        std::optional<std::string> title;
        QString titleKey;
        QString projectKey;
    };
    static bool current(const Key& key, const SessionRow& row);
    static Key make(const SessionRow& row);

    std::vector<Key> keys_;
};

}  // namespace vt
