#pragma once

#include "theme/Badge.h"

#include <optional>
#include <string>

namespace vt {

// The status badge of a submission: its label on its tone, no symbol.
class SubmissionBadge : public Badge {
    Q_OBJECT
public:
    SubmissionBadge(const std::string& status, const std::optional<std::string>& quoteStatus,
                    QWidget* parent = nullptr);
    void setStatus(const std::string& status, const std::optional<std::string>& quoteStatus);
};

}  // namespace vt
