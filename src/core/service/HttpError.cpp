/*
 * Pairs each failure kind with one fixed sentence, which the constructor hands to
 * std::runtime_error as the what() text, while the kind and the curl code stay readable on their
 * own.
 */
#include "service/HttpError.h"

namespace vt {

HttpError::HttpError(Kind kind, int curlCode) : std::runtime_error(describe(kind)), kind_(kind), curlCode_(curlCode) {}

const char* HttpError::describe(Kind kind) {
    switch (kind) {
    case Kind::TimedOut:
        return "The request timed out.";
    case Kind::ConnectFailed:
        return "The server could not be reached.";
    case Kind::ConnectionDropped:
        return "The connection was lost.";
    case Kind::Tls:
        return "A secure connection could not be made.";
    case Kind::Cancelled:
        return "The request was cancelled.";
    case Kind::LocalFile:
        return "A local file could not be read or written.";
    case Kind::TooLarge:
        return "The reply was larger than allowed.";
    // Leaves the switch, so Other shares the final text with a value outside the enum.
    case Kind::Other:
        break;
    }
    return "The request failed.";
}

}  // namespace vt
