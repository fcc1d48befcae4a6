#include "update/UpdateInstaller.h"

#include "service/HttpClient.h"
#include "update/BundleInfo.h"
#include "update/FileDigest.h"
#include "update/RandomUuid.h"
#include "update/RelaunchScript.h"
#include "update/ReleaseArchive.h"
#include "update/ReleaseSignature.h"
#include "update/Updates.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace vt {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagedName = "Vellumtide";
constexpr const char* kScriptName = "install.sh";
constexpr const char* kExecutable = "bin/vellumtide";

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

bool sameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    return !b.empty() && fs::equivalent(a, b, error);
}

bool isPlainFolder(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

bool isRunnable(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

UpdateInstaller::Setup UpdateInstaller::Setup::current()
{
    Setup setup;
    std::error_code error;
    setup.executable = fs::read_symlink("/proc/self/exe", error);
    setup.processId = ::getpid();
    setup.publicKeys = ReleaseSignature::buildKeys();
    setup.temporaryDirectory = fs::temp_directory_path(error);
    if (error)
        setup.temporaryDirectory = "/tmp";
    setup.homeDirectory = homeFromEnvironment();
    setup.serviceHost = Updates::serviceDomain();
    return setup;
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
    fs::path bundle = fs::canonical(setup.executable.parent_path().parent_path(), error);
    if (error || bundle.filename() != ReleaseArchive::rootFolder || bundle == bundle.root_path())
        return std::nullopt;
    if (sameFolder(bundle, setup.homeDirectory))
        return std::nullopt;
    auto info = BundleInfo::read(bundle);
    if (!info || info->id != BundleInfo::applicationId)
        return std::nullopt;
    auto writable = setup.isWritable ? setup.isWritable : accessWritable;
    if (!writable(bundle.parent_path()) || !writable(bundle))
        return std::nullopt;
    return bundle;
}

void UpdateInstaller::install(const ReleaseInfo& release, const std::function<void(const Phase&)>& phase)
{
    auto bundle = replaceableBundle(setup_);
    if (!bundle) {
        browser_.openURL(release.url);
        return;
    }
    phase(Phase::downloading(0));
    fs::path archive = download(release.url, [&](double fraction) { phase(Phase::downloading(fraction)); });
    phase(Phase::installing());

    verify(release, archive);
    fs::path work = makeWorkFolder(*bundle);
    try {
        unpack(archive, work);
        fs::path staged = work / kStagedName;
        checkCandidate(staged, release.version);
        fs::path script = work / kScriptName;
        RelaunchScript::write(script);
        RelaunchScript::start(script, RelaunchScript::arguments(setup_.processId, *bundle, staged, work));
    } catch (...) {
        // The work folder sits beside the installed bundle, where nothing
        // would ever clean it up; once the script runs, the script owns it.
        std::error_code ignored;
        fs::remove_all(work, ignored);
        throw;
    }
    application_.quit();
}

fs::path UpdateInstaller::download(const std::string& url, const std::function<void(double)>& progress)
{
    fs::path destination = setup_.temporaryDirectory / ("Vellumtide-update-" + RandomUuid::make() + ".tar.gz");
    HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::milliseconds(0);  // a large release may take long; stalls end it instead
    request.followRedirects = true;
    request.responseFile = destination;

    uint64_t bytesSoFar = 0;
    Clock::TimePoint lastByte = clock_.now();
    request.onProgress = [&](const HttpProgress& report) {
        Clock::TimePoint now = clock_.now();
        if (report.downloaded == bytesSoFar)
            return now - lastByte < setup_.stallTimeout;
        bytesSoFar = report.downloaded;
        lastByte = now;
        if (report.downloadTotal > 0)
            progress(static_cast<double>(report.downloaded) / static_cast<double>(report.downloadTotal));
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
        throw InstallError::download(InstallError::connectionMessage());
    }
    if (response.status != 200) {
        fs::remove(destination, ignored);
        throw InstallError::download(InstallError::statusMessage(response.status));
    }
    return destination;
}

void UpdateInstaller::verify(const ReleaseInfo& release, const fs::path& archive) const
{
    if (!release.sha256)
        throw InstallError::notVerified();
    std::string digest = FileDigest::sha256Hex(archive);
    if (asciiLower(*release.sha256) != digest)
        throw InstallError::notVerified();
    std::string statement = ReleaseSignature::statement(BundleInfo::applicationId, release.version, digest);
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
    return pattern;
}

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

void UpdateInstaller::checkCandidate(const fs::path& candidate, const std::string& version) const
{
    auto info = isPlainFolder(candidate) ? BundleInfo::read(candidate) : std::nullopt;
    if (!info || info->id != BundleInfo::applicationId || info->version != version ||
        !isRunnable(candidate / kExecutable))
        throw InstallError::notVellumtide();
}

}  // namespace vt
