/*
 * Gives the first model's name, relying on most-used-first order.
 */
#include "sessions/SessionMetrics.h"

namespace vt {

std::optional<std::string> SessionMetrics::primaryModel() const {
    if (models.empty()) return std::nullopt;
    return models.front().name;
}

}  // namespace vt
