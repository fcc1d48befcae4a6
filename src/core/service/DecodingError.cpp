/*
 * Wraps the given detail in one fixed sentence that what() returns.
 */
#include "service/DecodingError.h"

namespace vt {

DecodingError::DecodingError(const std::string& detail)
    : std::runtime_error("The data couldn't be read because it isn't in the correct format (" + detail + ").") {}

}  // namespace vt
