/*
 * Works out a readable name for this computer. current() gathers the machine-info text and the
 * host name, each absent when it cannot be had, and choose() ranks them and ends with the fixed
 * fallback, so the result is not empty. Only readFile() and hostName() touch the system; the rest
 * works on the texts it is given.
 */
#include "model/DeviceName.h"

#include <fstream>
#include <sstream>

#include <limits.h>
#include <unistd.h>

namespace vt::DeviceName {

namespace {

std::string trimmed(std::string_view text) {
    const char* space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

// One shell word: quotes removed, backslash escapes taken literally.
std::string unquoted(std::string_view value) {
    std::string result;
    char quote = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Single quotes are tested before the backslash, because a backslash is an ordinary
        // character inside them. Elsewhere it makes the next character literal: "My \"PC\"" in
        // double quotes gives My "PC". A backslash at the very end is kept.
        if (quote == '\'') {
            if (c == '\'') quote = 0;
            else result += c;
        } else if (c == '\\' && i + 1 < value.size()) {
            result += value[++i];
        } else if (quote == '"') {
            if (c == '"') quote = 0;
            else result += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else {
            result += c;
        }
    }
    return result;
}

std::optional<std::string> readFile(const char* path) {
    std::ifstream input(path);
    if (!input) return std::nullopt;
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

std::optional<std::string> hostName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    // The last byte is held back and stays zero, so the name is terminated even if it was cut
    // short.
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
    return std::string(buffer);
}

}  // namespace

std::optional<std::string> prettyHostName(std::string_view machineInfo) {
    std::optional<std::string> found;
    std::istringstream lines{std::string(machineInfo)};
    std::string line;
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    while (std::getline(lines, line)) {
        const std::string text = trimmed(line);
        // rfind with position 0 matches only at the start of the line, so a commented-out
        // assignment is skipped.
        if (text.rfind(key, 0) != 0) continue;
        // The last assignment wins, as when the file is sourced.
        found = trimmed(unquoted(std::string_view(text).substr(key.size())));
    }
    // Checked after the loop, so a blank last assignment also cancels an earlier name.
    if (!found || found->empty()) return std::nullopt;
    return found;
}

std::string choose(const std::optional<std::string>& machineInfo, const std::optional<std::string>& host) {
    if (machineInfo) {
        if (auto pretty = prettyHostName(*machineInfo)) return *pretty;
    }
    if (host) {
        std::string name = trimmed(*host);
        if (!name.empty()) return name;
    }
    return fallback;
}

std::string current() {
    return choose(readFile("/etc/machine-info"), hostName());
}

}  // namespace vt::DeviceName
