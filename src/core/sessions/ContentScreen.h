#pragma once

#include "text/ScreenRules.h"

#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Screens the conversational messages of one session for content that needs
// the user's explicit confirmation before it is sent. Fed every user and
// assistant text (UTF-8) in file order, it counts matches of three fixed
// patterns and turns the counts into flag codes.
//
// One screen belongs to one read on one thread. The automaton behind it
// (SessionScreenMatcher) is built once per process from the patterns and
// shared read-only by every screen.
class ContentScreen {
public:
    // The codes, in the order flags() emits them.
    static constexpr std::string_view flagMinorSexual = ScreenRules::kFlagMinorSexual;
    static constexpr std::string_view flagSexual = ScreenRules::kFlagSexual;
    static constexpr std::string_view flagMinorPersonal = ScreenRules::kFlagMinorPersonal;

    ContentScreen();
    ~ContentScreen();
    ContentScreen(ContentScreen&&) noexcept;
    ContentScreen& operator=(ContentScreen&&) noexcept;
    ContentScreen(const ContentScreen&) = delete;
    ContentScreen& operator=(const ContentScreen&) = delete;

    // Counts one message text. Blank text (only white space and line breaks)
    // changes nothing.
    void add(std::string_view text);

    // The codes for the counts so far; may be asked again after more texts.
    std::vector<std::string> flags() const;

    // A fresh screen fed every text in order, then asked for its codes.
    static std::vector<std::string> screen(const std::vector<std::string>& texts);

    int messages() const { return counts_.messages; }
    int sexualMessages() const { return counts_.sexual; }
    int minorSexualMessages() const { return counts_.minorSexual; }
    int minorRomanceMessages() const { return counts_.minorRomance; }

private:
    ScreenRules::Counts counts_;
};

}  // namespace vt
