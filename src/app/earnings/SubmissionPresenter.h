#pragma once

#include "earnings/SubmissionStatus.h"

#include "money/DisplayCurrency.h"
#include "service/Submission.h"
#include "text/Instant.h"

#include <QString>

#include <optional>
#include <string>

namespace vt {

// What one submission's line and details show, without widgets.
namespace SubmissionPresenter {

// The display name of a platform key: the catalogue's label, else the key humanised.
QString platformLabel(const std::string& key);

struct Line {
    QString title;
    QString platform;                     // platformLabel of the source
    bool subagent = false;                // "· Subagent"
    std::optional<QString> when;          // "· 3 hours ago"; none when created_at does not read
    std::optional<QString> amount;        // the offer in the display currency, 0 included
    SubmissionBadgeFace badge;
};
Line line(const Submission& row, const DisplayCurrency& display, Instant now);

struct Detail {
    QString status;                // the badge's label as plain text
    std::optional<QString> sent;   // medium date and short time; none when created_at does not read
    QString offer;                 // with the US-dollar amount in brackets outside dollars
};
Detail detail(const Submission& row, const DisplayCurrency& display);

}  // namespace SubmissionPresenter

}  // namespace vt
