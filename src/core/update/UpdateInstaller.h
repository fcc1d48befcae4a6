#pragma once

#include "service/Clock.h"
#include "update/InstallError.h"
#include "update/ReleaseInfo.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vt {

class HttpClient;

// Replaces the running application with a newer release and starts it again.
//
// A release is a signed .tar.gz of the relocatable bundle folder "Vellumtide/".
// It is downloaded (no more than the manifest's size, within a stall limit and
// a ceiling scaled by that size; the archive is removed whatever happens), its
// SHA-256 and the maker's Ed25519 signature over id, version, platform and
// digest are checked before the archive is opened, it is unpacked (safely,
// modes masked with 0755) into a private work folder beside the installed
// bundle so that the swap is a rename, its program must answer "--version"
// with the release's version, and a small script swaps the bundles once this
// process has quit, keeping the previous bundle until the new program answers
// there too. When the running bundle cannot be replaced in place, the
// release's address is opened in the browser.
//
// Runs synchronously on the calling thread; the phase function is called there.
class UpdateInstaller {
public:
    struct Phase {
        enum class Kind { Downloading, Installing };
        Kind kind = Kind::Downloading;
        double fraction = 0;  // Downloading only

        static Phase downloading(double fraction) { return Phase{Kind::Downloading, fraction}; }
        static Phase installing() { return Phase{Kind::Installing, 0}; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // Opens an address with the user's default web browser.
    class Browser {
    public:
        virtual ~Browser() = default;
        virtual void openURL(const std::string& url) = 0;
    };

    // Asks the application to quit normally.
    class Application {
    public:
        virtual ~Application() = default;
        virtual void quit() = 0;
    };

    // What the installer needs to know about the running process and build.
    struct Setup {
        std::filesystem::path executable;  // the running executable, inside the bundle's bin/
        pid_t processId = 0;               // the process the relaunch script waits for
        std::vector<std::string> publicKeys;  // Ed25519 keys (hex) releases must be signed with
        std::filesystem::path temporaryDirectory;  // where the download goes
        std::filesystem::path homeDirectory;       // never treated as a bundle
        std::string serviceHost;                   // named in the install-failure sentence
        std::chrono::seconds stallTimeout{60};     // a download without a byte for this long fails
        // The download's ceiling: this, or the time its size takes at
        // 10,000 bytes per second when that is longer.
        std::chrono::milliseconds downloadCeiling{std::chrono::minutes(30)};
        // How long the new program has to answer "--version", here and after the swap.
        std::chrono::milliseconds startCheckLimit{std::chrono::seconds(10)};
        // Where the relaunch script notes a version it had to take back.
        std::filesystem::path failureReport;
        // Whether the user may change a folder's entries; access(2) by default.
        std::function<bool(const std::filesystem::path&)> isWritable;

        // This process and build: /proc/self/exe, getpid(), the build's keys.
        static Setup current();
    };

    UpdateInstaller(std::shared_ptr<const HttpClient> http, Browser& browser, Application& application, Clock& clock,
                    Setup setup = Setup::current());

    // Downloads, verifies and stages `release`, starts the relaunch script and
    // asks the application to quit. Throws InstallError with the sentence for
    // the user, or the file system's error unchanged.
    void install(const ReleaseInfo& release, const std::function<void(const Phase&)>& phase);

    // The failure of the last installation when its new version did not
    // start after the swap and the previous one was put back; reading it
    // removes the note, so it is told once.
    static std::optional<InstallError> previousFailure(const std::filesystem::path& report);

    // $XDG_DATA_HOME/Vellumtide/update-failed (default ~/.local/share/...).
    static std::filesystem::path defaultFailureReport();

    // The installed bundle folder when it can be replaced in place.
    static std::optional<std::filesystem::path> replaceableBundle();
    static std::optional<std::filesystem::path> replaceableBundle(const Setup& setup);

private:
    std::filesystem::path download(const ReleaseInfo& release, const std::function<void(double)>& progress);
    void stage(const ReleaseInfo& release, const std::filesystem::path& archive, const std::filesystem::path& bundle);
    void verify(const ReleaseInfo& release, const std::filesystem::path& archive) const;
    std::filesystem::path makeWorkFolder(const std::filesystem::path& bundle) const;
    void unpack(const std::filesystem::path& archive, const std::filesystem::path& work) const;
    void checkCandidate(const std::filesystem::path& candidate, const std::string& version) const;

    std::shared_ptr<const HttpClient> http_;
    Browser& browser_;
    Application& application_;
    Clock& clock_;
    Setup setup_;
};

}  // namespace vt
