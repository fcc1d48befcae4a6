#pragma once

#include "chats/ChatRead.h"
#include "chats/ExportGuide.h"
#include "service/Clock.h"
#include "update/Updates.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vt {

class HttpClient;

// Everything the model takes from its surroundings. Production uses current();
// tests point the folders at a temporary home, the client at the fake service,
// the clock at a manual one, and may replace the chat reader.
struct AppModelSetup {
    std::map<std::string, std::string> environment;  // the process environment (VT_DEMO, CODEX_HOME, ...)
    std::filesystem::path home;                      // the user's home folder
    std::filesystem::path settingsFile;              // $XDG_CONFIG_HOME/Vellumtide/settings.json
    std::filesystem::path dataFolder;                // token and ledger: $XDG_DATA_HOME/Vellumtide
    std::string serviceOrigin;                       // AppInfo::baseURL() in production
    std::string deviceName;                          // sent at sign-in; empty: read from the system
    std::shared_ptr<const HttpClient> http;          // service calls; null: a default client
    std::shared_ptr<const HttpClient> transfer;      // upload PUTs, rate and update downloads; null: `http`
    std::shared_ptr<Clock> clock;                    // null: Clock::system()
    // The release manifest and the domain releases must come from; absent:
    // updates are never checked (so a model made in a test stays on loopback).
    std::optional<Updates::Source> updates;
    // Where the relaunch script notes a release it had to roll back (read and
    // removed once at start-up); empty: none is looked for.
    std::filesystem::path updateFailureReport;
    // Opens a web address in the browser (update fallback); the shell supplies it.
    std::function<void(const std::string&)> openURL;
    // Replaces the chat reader (tests); null: the native reader.
    std::function<ChatRead(const std::vector<std::filesystem::path>&, std::stop_token)> readChats;
    std::function<std::vector<ExportGuide>()> chatGuides;

    // This process: environment, XDG folders, build settings.
    static AppModelSetup current();
};

}  // namespace vt
