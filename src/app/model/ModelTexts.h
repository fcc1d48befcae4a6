#pragma once

#include "service/APIError.h"

namespace vt::ModelTexts {

// Sentences and symbol names the model itself puts on screen.
inline constexpr const char* somethingWentWrong = "Something went wrong. Try again in a moment.";
// The service cannot be reached (the core's own sentence for it).
inline constexpr const char* offline = APIError::offlineMessage;
// A session file that was moved or deleted after the scan listed it; %1 is its name.
inline constexpr const char* fileUnreadable = "%1 can no longer be read. It may have been moved or deleted.";
inline constexpr const char* signInCancelled = "Sign-in was cancelled.";
inline constexpr const char* couldNotSaveSignIn = "Couldn't save your sign-in on this computer. Try again.";
inline constexpr const char* demoEmail = "demo@example.com";

inline constexpr const char* errorSymbol = "exclamationmark.triangle.fill";
inline constexpr const char* successSymbol = "checkmark.circle.fill";
inline constexpr const char* updateSymbol = "arrow.down.circle.fill";
inline constexpr const char* giftCardSymbol = "giftcard.fill";
inline constexpr const char* copiedSymbol = "doc.on.doc.fill";

}  // namespace vt::ModelTexts
