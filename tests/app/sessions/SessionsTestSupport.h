#pragma once

// What the Sessions page tests share: real-shaped session files scanned
// into a harnessed model.
#include "app/support/ModelHarness.h"
#include "text/Instant.h"
#include "support/RealFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vt::test {

// The page's clock in these tests: noon, 14 March 2026.
inline const Instant fixedNow = Instant{std::chrono::sys_days{std::chrono::year{2026} / 3 / 14}} + std::chrono::hours(12);

inline std::string fixture(const std::string& relative) {
    std::ifstream in(realFixtures() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Three real-shaped Codex sessions in the harness's home, scanned.
inline void scanThreeSessions(ModelHarness& h) {
    const std::string bytes = fixture("codex/agent-sessions/small.jsonl");
    ASSERT_FALSE(bytes.empty());
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path file = h.home() / ".codex/sessions/2025/01/02" / ("s" + std::to_string(i) + ".jsonl");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes << std::string(static_cast<size_t>(i + 1), '\n');
    }
    h->refresh();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return h->lastScan().has_value() && !h->scanning(); }));
    ModelHarness::settle();
    ASSERT_EQ(h->rows().size(), 3u);
}

}  // namespace vt::test
