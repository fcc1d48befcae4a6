#pragma once

#include <string>

namespace vt {

// The user's locale as the environment states it (LC_ALL, then the category's
// own variable, then LANG), read afresh on every call so that a changed setting
// takes effect at once. Returned as an ICU locale identifier: the encoding and
// modifier are dropped, and "C", "POSIX" or nothing at all count as "en_US".
class UserLocale {
public:
    enum class Category { Monetary, Numeric, Time };

    static std::string identifier(Category category);

    // The ICU identifier for one POSIX locale name ("de_DE.UTF-8" -> "de_DE").
    static std::string fromPosixName(const std::string& name);
};

}  // namespace vt
