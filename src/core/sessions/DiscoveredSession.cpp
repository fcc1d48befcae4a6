/*
 * Folds the five fields of a session record into one hash, mixing each field's standard hash into
 * a running seed, so that equal records hash equally and the order of the combine() calls is part
 * of the result.
 */
#include "sessions/DiscoveredSession.h"

#include <functional>
#include <string_view>

namespace vt {
namespace {

void combine(std::size_t& seed, std::size_t value)
{
    // boost::hash_combine's mixing step, widened constant for 64-bit.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::size_t hashValue(const DiscoveredSession& session)
{
    std::size_t seed = 0;
    combine(seed, std::hash<std::string_view>{}(rawValue(session.source)));
    combine(seed, std::filesystem::hash_value(session.url));
    combine(seed, std::hash<bool>{}(session.isSubagentByPath));
    combine(seed, std::hash<int64_t>{}(session.modified.time_since_epoch().count()));
    combine(seed, std::hash<int64_t>{}(session.byteSize));
    return seed;
}

}  // namespace vt
