#include "earnings/SubmissionBadge.h"

#include "earnings/SubmissionStatus.h"

namespace vt {

namespace {

SubmissionBadgeFace faceOf(const std::string& status, const std::optional<std::string>& quoteStatus) {
    return SubmissionStatus::badge(status, quoteStatus);
}

}  // namespace

SubmissionBadge::SubmissionBadge(const std::string& status, const std::optional<std::string>& quoteStatus,
                                 QWidget* parent)
    : Badge(faceOf(status, quoteStatus).label, QString(), faceOf(status, quoteStatus).tone.foreground,
            faceOf(status, quoteStatus).tone.background, parent) {}

}  // namespace vt
