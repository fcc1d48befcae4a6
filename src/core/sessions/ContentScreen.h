#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Screens the conversational messages of one session for content that needs
// the user's explicit confirmation before it is sent. Fed every user and
// assistant text (UTF-8) in file order, it counts matches of three fixed
// patterns and turns the counts into flag codes.
//
// One screen belongs to one read on one thread. The compiled patterns behind
// it are built once per process and shared read-only by every screen.
class ContentScreen {
public:
    // The codes, in the order flags() emits them.
    static constexpr std::string_view flagMinorSexual = "possible_minor_sexual_content";
    static constexpr std::string_view flagSexual = "possible_sexual_content";
    static constexpr std::string_view flagMinorPersonal = "possible_minor_personal_content";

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

    int messages() const { return messages_; }
    int sexualMessages() const { return sexualMessages_; }
    int minorSexualMessages() const { return minorSexualMessages_; }
    int minorRomanceMessages() const { return minorRomanceMessages_; }

private:
    class Matchers;

    int messages_ = 0;
    int sexualMessages_ = 0;
    int minorSexualMessages_ = 0;
    int minorRomanceMessages_ = 0;
    // Made on the first text that needs a regular-expression search.
    std::unique_ptr<Matchers> matchers_;
};

}  // namespace vt
