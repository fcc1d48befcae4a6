#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vt::test {

// Real files written by other tools, kept outside the repository: the folder
// "shared" beside the checkout, or the one VT_SHARED_DIR names (CTest passes
// the configured one), read where it is and never copied in.
inline std::filesystem::path sharedDir() {
    const char* named = std::getenv("VT_SHARED_DIR");
    if (named && *named) return named;
    return std::filesystem::path(VT_SOURCE_DIR).parent_path() / "shared";
}

inline std::filesystem::path realFixtures() { return sharedDir() / "fixtures" / "real"; }

// The one line a test gives when it skips for want of the real fixtures;
// empty when they are there.
inline std::string missingRealFixtures() {
    const std::filesystem::path folder = realFixtures();
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return {};
    return "no real fixtures at " + folder.string() + ": set VT_SHARED_DIR to the folder holding fixtures/real";
}

}  // namespace vt::test

// First statement of a test that reads the real fixtures: a clone without
// them skips the test instead of failing on a missing folder.
#define VT_REQUIRE_REAL_FIXTURES()                                                           \
    do {                                                                                     \
        if (const std::string missing = ::vt::test::missingRealFixtures(); !missing.empty()) \
            GTEST_SKIP() << missing;                                                         \
    } while (false)
