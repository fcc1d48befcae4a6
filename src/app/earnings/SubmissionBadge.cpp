/*
 * Gets a badge's label and colours from SubmissionStatus::badge(); the constructor starts with an
 * empty, muted badge and then calls setStatus(), so new and changed badges take the same path.
 */
#include "earnings/SubmissionBadge.h"

#include "earnings/SubmissionStatus.h"

namespace vt {

SubmissionBadge::SubmissionBadge(const std::string& status, const std::optional<std::string>& quoteStatus,
                                 QWidget* parent)
    : Badge(QString(), QString(), Brand::mutedText, Brand::muted, parent) {
    setStatus(status, quoteStatus);
}

void SubmissionBadge::setStatus(const std::string& status, const std::optional<std::string>& quoteStatus) {
    const SubmissionBadgeFace face = SubmissionStatus::badge(status, quoteStatus);
    setText(face.label);
    setColors(face.tone.foreground, face.tone.background);
}

}  // namespace vt
