/*
 * Builds the errors of service calls through named factories over a private constructor, so the
 * sentence shown to the user is fixed when the error is made. Extra fields such as the HTTP status
 * are filled in afterwards and do not alter that sentence.
 */
#include "service/APIError.h"

#include <utility>

namespace vt {

// description_ is declared last, so case_ and message_ are already set when it reads them; the
// parameter itself has been moved from by then.
APIError::APIError(Case kind, std::string message)
    : case_(kind), message_(std::move(message)), description_(case_ == Case::signedOut ? signedOutMessage : message_) {}

APIError APIError::updateRequired(std::string message) {
    return APIError(Case::updateRequired, std::move(message));
}

APIError APIError::rateLimited(std::string message) {
    return APIError(Case::rateLimited, std::move(message));
}

APIError APIError::invalid(std::string message) {
    return APIError(Case::invalid, std::move(message));
}

APIError APIError::conflict(std::optional<std::string> existingId, std::optional<std::string> existingStatus,
                            std::string message) {
    APIError error(Case::conflict, std::move(message));
    error.existingId_ = std::move(existingId);
    error.existingStatus_ = std::move(existingStatus);
    return error;
}

APIError APIError::verificationFailed(std::string message) {
    return APIError(Case::verificationFailed, std::move(message));
}

APIError APIError::server(int status, std::string message) {
    APIError error(Case::server, std::move(message));
    error.status_ = status;
    return error;
}

APIError APIError::offline(std::string message) {
    return APIError(Case::offline, std::move(message));
}

APIError APIError::signedOut() {
    return APIError(Case::signedOut, std::string());
}

bool operator==(const APIError& a, const APIError& b) {
    // description_ is left out because case_ and message_ determine it.
    return a.case_ == b.case_ && a.message_ == b.message_ && a.status_ == b.status_ &&
           a.existingId_ == b.existingId_ && a.existingStatus_ == b.existingStatus_;
}

}  // namespace vt
