#pragma once

#include <QString>

namespace vt {

// A search query as a sentence quotes it ("No session matches “…”."): line
// breaks and tabs as spaces, and cut after `maxCharacters` user-perceived
// characters with "…", so that a pasted megabyte neither stretches the
// page nor pushes the action under the sentence out of sight. The search
// itself keeps the whole query.
class QuotedQuery {
public:
    static constexpr int maxCharacters = 40;

    static QString shown(const QString& query);
};

}  // namespace vt
