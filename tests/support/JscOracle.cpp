/*
 * Runs a script in an external shell and returns what it prints. The script goes to a temporary
 * file, a command started with popen reads it, and the output is split into lines.
 */
#include "support/JscOracle.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vt::test {

namespace {

// A script file of its own for each run, so that test binaries running at the
// same time never share one.
std::filesystem::path scriptPath() {
    static std::atomic<unsigned> runs{0};
    return std::filesystem::temp_directory_path() /
           ("vt-jsc-" + std::to_string(::getpid()) + "-" + std::to_string(runs++) + ".js");
}

std::string readAll(FILE* pipe) {
    std::string output;
    std::array<char, 65536> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    return output;
}

}  // namespace

bool JscOracle::available() { return ::access(path, X_OK) == 0; }

std::string JscOracle::escapeUnits(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'\\' && c != u'"') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

std::string JscOracle::literal(std::u16string_view text) { return "\"" + escapeUnits(text) + "\""; }

std::vector<std::string> JscOracle::run(std::string_view script, std::string_view timeZone) {
    const std::filesystem::path file = scriptPath();
    {
        // The inner scope closes the stream, so the whole script is on disk before the command
        // reads it.
        std::ofstream out(file, std::ios::binary);
        out << script;
    }
    std::string command = std::string(path) + " " + file.string();
    if (!timeZone.empty()) command = "TZ=" + std::string(timeZone) + " " + command;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        std::filesystem::remove(file);
        throw std::runtime_error("cannot start " + std::string(path));
    }
    // Reading to the end comes before pclose, which waits for the process: one blocked on a full
    // pipe would never exit. The file is removed only after that.
    const std::string output = readAll(pipe);
    ::pclose(pipe);
    std::filesystem::remove(file);

    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

}  // namespace vt::test
