/*
 * Words the error for a file too big to read, with one constructor that also logs the budget's
 * figures.
 */
#include "chats/ChatTooLargeError.h"

#include "text/EcmaString.h"

#include <cstdio>

namespace vt {

ChatTooLargeError::ChatTooLargeError(std::u16string_view name, const MemoryBudget& budget)
    : ChatReadError(sentence(name)) {
    // The figures are in units of 1e6 bytes, so a peak of 2500000 prints as 2.5 MB.
    std::fprintf(stderr, "chat read: %s is too large: reading it would hold %.1f MB, the read may hold %.1f MB\n",
                 EcmaString::toUtf8(name).c_str(), static_cast<double>(budget.peak()) / 1e6,
                 static_cast<double>(budget.limit()) / 1e6);
}

ChatTooLargeError::ChatTooLargeError(std::u16string_view name) : ChatReadError(sentence(name)) {}

std::u16string ChatTooLargeError::sentence(std::u16string_view name) {
    return std::u16string(name) + u" is too large to read.";
}

}  // namespace vt
