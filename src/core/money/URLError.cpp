/*
 * Gives each error code a readable text for what(); a code without a text of its own is still
 * reported by its number.
 */
#include "money/URLError.h"

#include <string>

namespace vt {

namespace {

std::string describe(int code)
{
    switch (code) {
    case URLError::badServerResponse: return "bad server response (-1011)";
    case URLError::cannotParseResponse: return "cannot parse response (-1017)";
    }
    return "URL error " + std::to_string(code);
}

}  // namespace

URLError::URLError(int code) : std::runtime_error(describe(code)), code_(code) {}

}  // namespace vt
