#pragma once

#include "service/APIError.h"

#include <QString>

#include <exception>
#include <optional>

// What the model tells the user about a failure.
namespace vt::ErrorSentence {

// The service error inside `error`, if it is one (a worker's exception may
// arrive wrapped by Qt).
std::optional<APIError> serviceError(std::exception_ptr error);

// The sentence for a failure: the service's own for its errors, the
// installer's for its errors, else the generic "Something went wrong" one.
QString of(std::exception_ptr error);

// As of(), and for a file-system error about a file (sending a session whose
// file was moved or deleted since the scan): that the file can no longer be
// read, with its name. Retrying never helps there, so the generic sentence
// would mislead.
QString ofFileWork(std::exception_ptr error);

}  // namespace vt::ErrorSentence
