/*
 * Finds the user's locale in the environment and reduces its POSIX name to an ICU identifier.
 */
#include "money/UserLocale.h"

#include <cstdlib>

namespace vt {

namespace {

const char* categoryVariable(UserLocale::Category category)
{
    switch (category) {
    case UserLocale::Category::Monetary: return "LC_MONETARY";
    case UserLocale::Category::Numeric: return "LC_NUMERIC";
    case UserLocale::Category::Time: return "LC_TIME";
    }
    return "LANG";
}

std::string variable(const char* name)
{
    // getenv returns null for an unset variable; turning that into an empty string lets identifier
    // skip unset and empty ones alike.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string UserLocale::identifier(Category category)
{
    // POSIX precedence: the first non-empty of these decides.
    for (const char* name : {"LC_ALL", categoryVariable(category), "LANG"}) {
        std::string value = variable(name);
        if (!value.empty())
            return fromPosixName(value);
    }
    return fromPosixName("");
}

std::string UserLocale::fromPosixName(const std::string& name)
{
    // The cut comes before the comparison, so "C.UTF-8" becomes "C" and then en_US. Without "." or
    // "@" the search gives npos and substr keeps the whole name.
    std::string base = name.substr(0, name.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX")
        return "en_US";
    return base;
}

}  // namespace vt
