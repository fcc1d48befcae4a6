/*
 * Tallies which screened patterns a session's texts hit and leaves turning the tallies into codes
 * to ScreenRules: the shared prefilter decides whether the shared matcher runs at all, and a
 * sexual or minor hit counts only when both report it.
 */
#include "sessions/ContentScreen.h"

#include "sessions/ScreenPrefilter.h"
#include "sessions/SessionScreenMatcher.h"
#include "text/PlatformText.h"

namespace vt {

ContentScreen::ContentScreen() = default;
ContentScreen::~ContentScreen() = default;
ContentScreen::ContentScreen(ContentScreen&&) noexcept = default;
ContentScreen& ContentScreen::operator=(ContentScreen&&) noexcept = default;

void ContentScreen::add(std::string_view text) {
    if (PlatformText::isBlank(text)) return;
    ++counts_.messages;

    const ScreenPrefilter::Verdict verdict = ScreenPrefilter::shared().check(text);
    if (!verdict.sexual && !verdict.minor) return;

    const uint8_t found = SessionScreenMatcher::shared().find(text);
    const bool sexual = verdict.sexual && (found & SessionScreenMatcher::kSexual);
    const bool minor = verdict.minor && (found & SessionScreenMatcher::kMinor);
    if (sexual) ++counts_.sexual;
    if (sexual && minor) ++counts_.minorSexual;
    // Romance has no prefilter verdict here, so it counts only beside a confirmed minor hit. One
    // text can raise all three pattern counters, each by one.
    if (minor && (found & SessionScreenMatcher::kRomance)) ++counts_.minorRomance;
}

std::vector<std::string> ContentScreen::flags() const { return ScreenRules::flags(counts_); }

std::vector<std::string> ContentScreen::screen(const std::vector<std::string>& texts) {
    ContentScreen contentScreen;
    for (const std::string& text : texts) contentScreen.add(text);
    return contentScreen.flags();
}

}  // namespace vt
