#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// The access token file "token" (mode 0600) in the application's data folder
// (mode 0700). Saves go through a temporary file that is flushed to disk and
// renamed over the old one, so a reader sees the old or the new token, never
// a partial one and never none.
class TokenStore {
public:
    // On directory, or on defaultDirectory() when absent.
    explicit TokenStore(std::optional<std::filesystem::path> directory = std::nullopt);

    // $XDG_DATA_HOME/Vellumtide, or ~/.local/share/Vellumtide when
    // XDG_DATA_HOME is unset or not an absolute path.
    static std::filesystem::path defaultDirectory();

    const std::filesystem::path& directory() const { return directory_; }

    // The token trimmed of white space and line ends; absent when the file is
    // missing, unreadable, not UTF-8 or blank, and when the file or the folder
    // (a link to one included) belongs to another user, or the file is no
    // regular file (a FIFO is never waited on) or is a link.
    std::optional<std::string> read() const;
    // True when the token file now holds token exactly; false on any failure,
    // which leaves no temporary file behind.
    bool save(std::string_view token) const;
    // Removes the token file; never fails.
    void deleteToken() const;

private:
    std::filesystem::path tokenFile() const { return directory_ / "token"; }

    std::filesystem::path directory_;
};

}  // namespace vt
