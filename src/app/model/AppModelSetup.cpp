/*
 * Builds the production setup from one snapshot of the process environment, which also decides the
 * settings path; fields left unassigned, such as the HTTP clients and the chat reader, keep their
 * empty defaults.
 */
#include "model/AppModelSetup.h"

#include "service/AppInfo.h"
#include "service/TokenStore.h"
#include "sessions/Discovery.h"
#include "update/UpdateInstaller.h"

#include <cstdlib>

extern char** environ;

namespace vt {

namespace {

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        // Only the first equals sign separates, so "A=b=c" gives A the value "b=c"; an entry
        // without one, or with nothing before it, is skipped.
        const size_t equals = text.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        // emplace keeps the first value when a name occurs twice.
        variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::filesystem::path configHome(const std::map<std::string, std::string>& environment,
                                 const std::filesystem::path& home) {
    const auto found = environment.find("XDG_CONFIG_HOME");
    // An empty or relative value falls through to the home folder, so the result never depends on
    // the working directory through this variable.
    if (found != environment.end() && std::filesystem::path(found->second).is_absolute()) return found->second;
    return home / ".config";
}

}  // namespace

AppModelSetup AppModelSetup::current() {
    AppModelSetup setup;
    setup.environment = processEnvironment();
    setup.home = Discovery::forCurrentUser().home();
    // Needs environment and home, so both are filled first.
    setup.settingsFile = configHome(setup.environment, setup.home) / "Vellumtide" / "settings.json";
    setup.dataFolder = TokenStore::defaultDirectory();
    setup.serviceOrigin = AppInfo::baseURL();
    setup.clock = Clock::system();
    setup.updates = Updates::buildSource();
    setup.updateFailureReport = UpdateInstaller::defaultFailureReport();
    return setup;
}

}  // namespace vt
