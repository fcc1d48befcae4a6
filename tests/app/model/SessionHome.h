#pragma once

#include "support/RealFixtures.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace vt::test {

// Real-shaped session files in a temporary home, written at test time from
// the shared fixtures (never copied into the repository).
namespace SessionHome {

inline std::string fixture(const std::string& relative) {
    const std::filesystem::path file = realFixtures() / relative;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::filesystem::path write(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

// ~/.claude/projects/<project>/<name>.jsonl
inline std::filesystem::path claude(const std::filesystem::path& home, const std::string& project,
                                    const std::string& name, const std::string& bytes) {
    return write(home / ".claude" / "projects" / project / (name + ".jsonl"), bytes);
}

// ~/.codex/sessions/2025/01/02/<name>.jsonl
inline std::filesystem::path codex(const std::filesystem::path& home, const std::string& name,
                                   const std::string& bytes) {
    return write(home / ".codex" / "sessions" / "2025" / "01" / "02" / (name + ".jsonl"), bytes);
}

// Gives the file distinct modification times, newest last, so that discovery
// (newest first) lists them in a known order.
inline void age(const std::filesystem::path& file, int minutesAgo) {
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::minutes(minutesAgo));
}

}  // namespace SessionHome
}  // namespace vt::test
