/*
 * Replaces the installed bundle with a newer release, or opens the release's URL in the browser
 * when the running program is not in a bundle it may replace. The archive is downloaded to a
 * temporary file, verified, unpacked beside the installed bundle and tried out there; a detached
 * script then does the swap after this process has ended. That order matters: nothing is unpacked
 * before its signature is verified, and nothing is run before its identity is checked. The steps
 * share the paths, keys and limits in setup_, and report failure by throwing.
 */
#include "update/UpdateInstaller.h"

#include "service/HttpClient.h"
#include "update/BundleInfo.h"
#include "update/FileDigest.h"
#include "update/ProgramCheck.h"
#include "update/RandomUuid.h"
#include "update/RelaunchScript.h"
#include "update/ReleaseArchive.h"
#include "update/ReleaseSignature.h"
#include "update/Updates.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vt {

namespace fs = std::filesystem;

namespace {

// Must equal ReleaseArchive::rootFolder, since unpacking creates that folder inside the work
// folder.
constexpr const char* kStagedName = "Vellumtide";
constexpr const char* kScriptName = "install.sh";
constexpr const char* kExecutable = "bin/vellumtide";
constexpr double kSlowestDownloadBytesPerSecond = 10000.0;

// Removes the downloaded archive however the installation ends.
class RemovedAtExit {
public:
    explicit RemovedAtExit(fs::path path) : path_(std::move(path)) {}
    ~RemovedAtExit()
    {
        // The overload with an error code keeps a failed removal from throwing out of a
        // destructor.
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    // A copy would delete the archive when it went away, while the first guard's owner still
    // needed the file.
    RemovedAtExit(const RemovedAtExit&) = delete;
    RemovedAtExit& operator=(const RemovedAtExit&) = delete;

private:
    fs::path path_;
};

// Gives large archives more time than the floor: 50,000,000 bytes at 10,000 bytes per second allow
// 5,000,000 ms. Rounding up keeps a tiny size from scaling to zero.
std::chrono::milliseconds downloadCeiling(std::chrono::milliseconds floor, int64_t size)
{
    auto scaled = std::chrono::milliseconds(
        static_cast<int64_t>(std::ceil(static_cast<double>(size) / kSlowestDownloadBytesPerSecond * 1000.0)));
    return std::max(floor, scaled);
}

bool accessWritable(const fs::path& path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

fs::path homeFromEnvironment()
{
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path();
}

// Compares the folders themselves, not their spelling, so a path through a link still matches. An
// error, such as a missing folder, counts as different.
bool sameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    return !b.empty() && fs::equivalent(a, b, error);
}

// Does not follow links, so a link to a folder is refused, as is a missing path.
bool isPlainFolder(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

bool isRunnable(const fs::path& path)
{
    std::error_code error;
    // The file type is tested too, because a folder one may enter also passes X_OK.
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

UpdateInstaller::Setup UpdateInstaller::Setup::current()
{
    Setup setup;
    std::error_code error;
    // On failure the path stays empty, which replaceableBundle refuses.
    setup.executable = fs::read_symlink("/proc/self/exe", error);
    setup.processId = ::getpid();
    setup.publicKeys = ReleaseSignature::buildKeys();
    setup.temporaryDirectory = fs::temp_directory_path(error);
    if (error)
        setup.temporaryDirectory = "/tmp";
    setup.homeDirectory = homeFromEnvironment();
    setup.serviceHost = Updates::serviceDomain();
    setup.failureReport = defaultFailureReport();
    return setup;
}

// A relative or empty XDG_DATA_HOME is ignored. With HOME=/home/user the result is
// /home/user/.local/share/Vellumtide/update-failed; without either variable it is empty, and
// previousFailure then reports nothing.
fs::path UpdateInstaller::defaultFailureReport()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    fs::path base = dataHome && fs::path(dataHome).is_absolute() ? fs::path(dataHome) : fs::path();
    if (base.empty()) {
        fs::path home = homeFromEnvironment();
        if (home.empty())
            return {};
        base = home / ".local" / "share";
    }
    return base / "Vellumtide" / "update-failed";
}

// The presence of the file is the whole message; its content is not read. It is removed as it is
// reported, so a failure is normally told once.
std::optional<InstallError> UpdateInstaller::previousFailure(const fs::path& report)
{
    if (report.empty())
        return std::nullopt;
    // Only a plain file counts; nothing here may block or follow a link.
    int fd = ::open(report.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // Asks the open descriptor, not the path, so the answer is about the very file that was
    // opened.
    bool plain = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    std::error_code ignored;
    fs::remove(report, ignored);
    if (!plain)
        return std::nullopt;
    return InstallError::didNotStart();
}

UpdateInstaller::UpdateInstaller(std::shared_ptr<const HttpClient> http, Browser& browser, Application& application, Clock& clock,
                                 Setup setup)
    : http_(std::move(http)), browser_(browser), application_(application), clock_(clock), setup_(std::move(setup))
{
    if (!setup_.isWritable)
        setup_.isWritable = accessWritable;
}

std::optional<fs::path> UpdateInstaller::replaceableBundle()
{
    Setup setup = Setup::current();
    setup.isWritable = accessWritable;
    return replaceableBundle(setup);
}

std::optional<fs::path> UpdateInstaller::replaceableBundle(const Setup& setup)
{
    // Without a trusted key no download could be verified, so the build never
    // replaces itself.
    if (setup.publicKeys.empty() || setup.executable.empty())
        return std::nullopt;
    std::error_code error;
    // Two levels up from the program: /opt/Vellumtide/bin/vellumtide gives /opt/Vellumtide.
    // Resolving links here makes the later name test and the swap work on the real folder.
    fs::path bundle = fs::canonical(setup.executable.parent_path().parent_path(), error);
    if (error || bundle.filename() != ReleaseArchive::rootFolder || bundle == bundle.root_path())
        return std::nullopt;
    // The swap moves the whole folder, so a home folder that happens to bear the bundle's name
    // must not qualify.
    if (sameFolder(bundle, setup.homeDirectory))
        return std::nullopt;
    auto info = BundleInfo::read(bundle);
    if (!info || info->id != BundleInfo::applicationId)
        return std::nullopt;
    auto writable = setup.isWritable ? setup.isWritable : accessWritable;
    // Renaming the bundle changes entries of its parent folder, so write access to the bundle
    // alone is not enough.
    if (!writable(bundle.parent_path()) || !writable(bundle))
        return std::nullopt;
    return bundle;
}

// Returns normally both after opening the browser and after asking the application to quit; phases
// are reported only in the second case.
void UpdateInstaller::install(const ReleaseInfo& release, const std::function<void(const Phase&)>& phase)
{
    auto bundle = replaceableBundle(setup_);
    if (!bundle) {
        browser_.openURL(release.url);
        return;
    }
    // The size bounds the download; a manifest without one is not trusted.
    if (!release.size || *release.size <= 0)
        throw InstallError::notVerified();
    phase(Phase::downloading(0));
    fs::path archive = download(release, [&](double fraction) { phase(Phase::downloading(fraction)); });
    // Takes over only once the download has succeeded; download removes its own file on an HTTP
    // error or a bad status.
    RemovedAtExit removeArchive(archive);
    phase(Phase::installing());

    verify(release, archive);
    stage(release, archive, *bundle);
    // Reached only when the script has started. The script waits for this process to end, so the
    // swap cannot happen until the application quits.
    application_.quit();
}

void UpdateInstaller::stage(const ReleaseInfo& release, const fs::path& archive, const fs::path& bundle)
{
    fs::path work = makeWorkFolder(bundle);
    try {
        unpack(archive, work);
        fs::path staged = work / kStagedName;
        // Comes before ProgramCheck, so that a bundle with the wrong id or version is not run at
        // all.
        checkCandidate(staged, release.version);
        // A program that cannot run here (another machine's build, a missing
        // library) must never replace one that can.
        if (!ProgramCheck::answers(staged / kExecutable, "Vellumtide " + release.version, setup_.startCheckLimit))
            throw InstallError::didNotStart();
        fs::path script = work / kScriptName;
        RelaunchScript::write(script);
        // Carries the same version and limit as the trial above, so the script repeats that test
        // on the bundle in its final place.
        RelaunchScript::Check check{release.version, setup_.startCheckLimit, setup_.failureReport};
        RelaunchScript::start(script, RelaunchScript::arguments(setup_.processId, bundle, staged, work, check));
    } catch (...) {
        // The work folder sits beside the installed bundle, where nothing
        // would ever clean it up; once the script runs, the script owns it.
        std::error_code ignored;
        fs::remove_all(work, ignored);
        throw;
    }
}

fs::path UpdateInstaller::download(const ReleaseInfo& release, const std::function<void(double)>& progress)
{
    // The random part keeps downloads running at the same time from writing to one file.
    fs::path destination = setup_.temporaryDirectory / ("Vellumtide-update-" + RandomUuid::make() + ".tar.gz");
    const int64_t size = release.size.value_or(0);
    HttpRequest request;
    request.url = release.url;
    request.idleTimeout = setup_.stallTimeout;
    request.timeout = downloadCeiling(setup_.downloadCeiling, size);
    // The install method has already refused a missing, zero or negative size, so the cast cannot
    // wrap and the progress division below has a total above zero.
    request.maxBodyBytes = static_cast<uint64_t>(size);
    request.followRedirects = true;
    request.responseFile = destination;

    uint64_t bytesSoFar = 0;
    Clock::TimePoint lastByte = clock_.now();
    request.onProgress = [&](const HttpProgress& report) {
        Clock::TimePoint now = clock_.now();
        // No new bytes since the last report: the result turns false once stallTimeout has passed
        // since the count last grew. A changed count restarts that wait.
        if (report.downloaded == bytesSoFar)
            return now - lastByte < setup_.stallTimeout;
        bytesSoFar = report.downloaded;
        lastByte = now;
        // The manifest's size stands in when the reply announces no length.
        uint64_t total = report.downloadTotal > 0 ? report.downloadTotal : static_cast<uint64_t>(size);
        // Capped because the count can exceed the total: 120 bytes against 100 would otherwise
        // report 1.2.
        progress(std::min(1.0, static_cast<double>(report.downloaded) / static_cast<double>(total)));
        return true;
    };

    std::error_code ignored;
    HttpResponse response;
    try {
        response = http_->perform(request);
    } catch (const HttpError& error) {
        fs::remove(destination, ignored);
        if (error.kind() == HttpError::Kind::LocalFile)
            throw fs::filesystem_error("cannot write the download", destination,
                                       std::make_error_code(std::errc::io_error));
        // More bytes than the manifest announced is not the published update.
        if (error.kind() == HttpError::Kind::TooLarge)
            throw InstallError::notVerified();
        throw InstallError::download(InstallError::connectionMessage());
    }
    // Redirects are followed, so any other final status means the file is not the archive, and it
    // is removed here.
    if (response.status != 200) {
        fs::remove(destination, ignored);
        throw InstallError::download(InstallError::statusMessage(response.status));
    }
    return destination;
}

// Checks the digest before the signature. Both must be present in the manifest, although decoding
// lets them be absent.
void UpdateInstaller::verify(const ReleaseInfo& release, const fs::path& archive) const
{
    if (!release.sha256)
        throw InstallError::notVerified();
    std::string digest = FileDigest::sha256Hex(archive);
    if (asciiLower(*release.sha256) != digest)
        throw InstallError::notVerified();
    // Built from the digest computed here, this build's platform and the manifest's version, so a
    // signature made for another machine or version does not match.
    std::string statement =
        ReleaseSignature::statement(BundleInfo::applicationId, release.version, ReleaseSignature::platform(), digest);
    if (!release.signature || !ReleaseSignature::verify(statement, *release.signature, setup_.publicKeys))
        throw InstallError::notVerified();
}

fs::path UpdateInstaller::makeWorkFolder(const fs::path& bundle) const
{
    // Beside the bundle, on the same file system, so that the swap is a rename.
    std::string pattern = (bundle.parent_path() / "vellumtide-update-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw fs::filesystem_error("cannot create the work folder", bundle.parent_path(),
                                   std::error_code(errno, std::generic_category()));
    // The call to mkdtemp has replaced the X characters in place, so the string now holds the real
    // folder name.
    return pattern;
}

// Translates archive errors into ones meant for the user: unsafe content means this is not the
// expected program, an unreadable archive counts as a failed download. Other exceptions pass
// through to the cleanup in stage.
void UpdateInstaller::unpack(const fs::path& archive, const fs::path& work) const
{
    try {
        ReleaseArchive::unpack(archive, work);
    } catch (const ReleaseArchive::Error& error) {
        if (error.kind() == ReleaseArchive::Error::Kind::Unsafe)
            throw InstallError::notVellumtide();
        throw InstallError::download(InstallError::installFailureMessage(setup_.serviceHost));
    }
}

// The bundle's own version must equal the manifest's, so an archive holding a different version
// than announced is refused. A linked folder fails before its info is read.
void UpdateInstaller::checkCandidate(const fs::path& candidate, const std::string& version) const
{
    auto info = isPlainFolder(candidate) ? BundleInfo::read(candidate) : std::nullopt;
    if (!info || info->id != BundleInfo::applicationId || info->version != version ||
        !isRunnable(candidate / kExecutable))
        throw InstallError::notVellumtide();
}

}  // namespace vt
