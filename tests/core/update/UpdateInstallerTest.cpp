#include "update/UpdateInstaller.h"

#include "ProcessHelpers.h"
#include "TestArchive.h"
#include "TestSigner.h"
#include "service/SystemClock.h"
#include "support/FakeService.h"
#include "support/TempDir.h"
#include "update/BundleInfo.h"
#include "update/FileDigest.h"
#include "update/ReleaseSignature.h"
#include "update/Updates.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace vt {
namespace {

namespace fs = std::filesystem;
using Phase = UpdateInstaller::Phase;
using test::FakeReply;
using test::FakeService;
using test::StandInProcess;
using test::TempDir;
using test::TestArchive;
using test::TestSigner;

constexpr const char* kDownloadHost = "download.vellumtide.test";
constexpr const char* kReleasePath = "/releases/Vellumtide-2.0.0.tar.gz";
// Blank, double quote, dollar sign and backquote: the shell must see each path as it is.
constexpr const char* kAwkwardName = "My Apps \"beta\" $HOME `id`";

// Records addresses instead of opening them, so a test can check both that the browser was used
// and which address it got.
class FakeBrowser : public UpdateInstaller::Browser {
public:
    void openURL(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

// Quitting ends the stand-in process, as the real application would end.
class FakeApplication : public UpdateInstaller::Application {
public:
    explicit FakeApplication(StandInProcess& process) : process_(process) {}
    void quit() override
    {
        ++quits;
        if (beforeExit)
            beforeExit();
        process_.end();
    }
    int quits = 0;
    std::function<void()> beforeExit;

private:
    StandInProcess& process_;
};

// Every look at the clock finds another minute gone.
class RushingClock : public Clock {
public:
    // Time moves by being read: the first look gives 61 seconds, the second 122. A limit measured
    // on this clock passes after a few looks, without real waiting.
    TimePoint now() const override { return now_ += std::chrono::seconds(61); }
    bool sleep(Duration, std::stop_token) override { return true; }

private:
    mutable TimePoint now_{};
};

// Members are built in the order they are declared, and some need earlier ones: the bundle is made
// below parent, which lies in dir, and application keeps a reference to app. Keep that order when
// adding or moving members.
class UpdateInstallerTest : public ::testing::Test {
protected:
    FakeService fake{{kDownloadHost}};
    TempDir dir;
    fs::path parent = dir / kAwkwardName;
    fs::path bundle = TestArchive::makeBundle(parent, "1.0.0");
    TestSigner signer;
    StandInProcess app;
    FakeBrowser browser;
    FakeApplication application{app};
    SystemClock clock;
    UpdateInstaller::Setup setup;
    std::vector<Phase> phases;

    void SetUp() override
    {
        // Downloads get a folder of their own, so expectNoDownloadLeft() can simply ask whether it
        // is empty.
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "home");
        // The bundle is found from the program's path, two levels up:
        // .../Vellumtide/bin/vellumtide belongs to .../Vellumtide.
        setup.executable = bundle / "bin" / "vellumtide";
        setup.processId = app.pid();
        setup.publicKeys = {signer.publicKeyHex()};
        setup.temporaryDirectory = dir / "tmp";
        setup.homeDirectory = dir / "home";
        setup.serviceHost = "vellumtide.test";
        setup.failureReport = dir / "home" / "update-failed";
    }

    // Packs `entries`, serves the archive on the download host, and gives the
    // manifest entry for it, signed with the trusted key.
    ReleaseInfo publish(const std::vector<TestArchive::Entry>& entries, const std::string& version = "2.0.0")
    {
        // Each call overwrites the same archive file and the same reply, so only the release
        // published last can be downloaded intact. Tests also read this file again to build broken
        // or slow replies.
        fs::path archive = dir / "release.tar.gz";
        TestArchive::write(archive, entries);
        FakeReply reply = FakeReply::ok(TempDir::read(archive));
        reply.headers = {{"content-type", "application/gzip"}};
        fake.replyAlways("GET", kReleasePath, reply, kDownloadHost);
        ReleaseInfo release;
        release.version = version;
        release.url = std::string("https://") + kDownloadHost + kReleasePath;
        release.sha256 = FileDigest::sha256Hex(archive);
        release.size = static_cast<int64_t>(fs::file_size(archive));
        // The signature covers the application id, version, platform and digest. Address and size
        // are not part of it, so a test may change those two and still hold a validly signed
        // release, while a changed version or digest no longer fits.
        release.signature = signer.signHex(ReleaseSignature::statement(BundleInfo::applicationId, version,
                                                                       ReleaseSignature::platform(), *release.sha256));
        return release;
    }

    // A published release whose program is replaced by `program`.
    ReleaseInfo publishWithProgram(const std::string& program)
    {
        auto entries = TestArchive::bundle("2.0.0");
        // Entry 2 of TestArchive::bundle() is bin/vellumtide. Only its text changes; the mode
        // stays 0755, so the replacement can still be executed.
        entries[2].content = program;
        return publish(entries);
    }

    void install(const ReleaseInfo& release)
    {
        // The installer is built anew for each call, so changes a test makes to setup count from
        // the next install. Phases are appended, not reset; tests that look at a single run clear
        // them first.
        UpdateInstaller installer(fake.client(), browser, application, clock, setup);
        installer.install(release, [&](const Phase& phase) { phases.push_back(phase); });
    }

    std::optional<std::string> failureOf(const ReleaseInfo& release)
    {
        // An empty result means that install() returned normally, which includes handing over to
        // the browser. Exceptions of other types pass through and fail the test.
        try {
            install(release);
        } catch (const InstallError& error) {
            return error.what();
        }
        return std::nullopt;
    }

    std::optional<fs::path> workFolder() const
    {
        // The installer unpacks beside the bundle, not in the temporary folder, under a name that
        // starts with this prefix. rfind() from position 0 matches only at the start of the name.
        for (const auto& entry : fs::directory_iterator(parent))
            if (entry.path().filename().string().rfind("vellumtide-update-", 0) == 0)
                return entry.path();
        return std::nullopt;
    }

    // If no bundle information can be read, a default BundleInfo stands in, so the comparison
    // fails instead of the test reading an empty optional.
    std::string installedVersion() const { return BundleInfo::read(bundle).value_or(BundleInfo{}).version; }
    bool started(const std::string& version) const { return fs::exists(parent / ("started-" + version)); }

    // What must hold after a refusal: the application was not asked to quit, the old bundle is in
    // place and neither version was started. A start check with --version doesn't count as a
    // start, because the launcher leaves no marker for it.
    void expectUntouched()
    {
        EXPECT_EQ(application.quits, 0);
        EXPECT_EQ(installedVersion(), "1.0.0");
        EXPECT_FALSE(started("1.0.0") || started("2.0.0"));
        expectNoDownloadLeft();
    }

    void expectNoDownloadLeft() { EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the downloaded archive is removed"; }
};

TEST_F(UpdateInstallerTest, ReleaseFromScriptInstallsEndToEnd)
{
    // The maker's side: scripts/release packs a build (a stand-in program,
    // packed alone) and signs the manifest.
    fs::path key = dir / "maker.pem";
    signer.writePrivateKey(key);
    fs::path program = dir.write("build/vellumtide", TestArchive::launcher("2.0.0"));
    fs::permissions(program, fs::perms(0755));
    // The script wants the bare architecture, so the first six characters, "linux-", are cut from
    // the platform: "linux-sparc64" would give "sparc64".
    ASSERT_EQ(test::runCommand({"python3", VT_SOURCE_DIR "/scripts/release", "--bare", "--build-dir", (dir / "build").string(),
                                "--executable", program.string(), "--version", "2.0.0", "--arch",
                                ReleaseSignature::platform().substr(6), "--base-url",
                                std::string("https://") + kDownloadHost + "/releases", "--out",
                                (dir / "out").string(), "--key", key.string()}),
              0);
    // The script picks the archive's name, so it is looked up by its extension. It must be served
    // below /releases, the base address given to the script, for the manifest's link to lead to
    // it.
    std::string archiveName;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
        if (entry.path().extension() == ".gz")
            archiveName = entry.path().filename().string();
    FakeReply archive = FakeReply::ok(TempDir::read(dir / "out" / archiveName));
    archive.headers = {{"content-type", "application/gzip"}};
    fake.replyAlways("GET", "/releases/" + archiveName, archive, kDownloadHost);
    fake.replyAlways("GET", "/linux/latest.json", FakeReply::ok(TempDir::read(dir / "out" / "latest.json")),
                     kDownloadHost);

    // The application's side: check, install, hand over.
    auto release = Updates::check("1.0.0", *fake.client(),
                                  {std::string("https://") + kDownloadHost + "/linux/latest.json", "vellumtide.test"});
    ASSERT_TRUE(release);
    install(*release);

    // Three phases are the least a full install reports: download begun, download complete,
    // installing. Stopping here on fewer also keeps the size() - 2 index below in range.
    ASSERT_GE(phases.size(), 3u);
    EXPECT_EQ(phases.front(), Phase::downloading(0));
    EXPECT_EQ(phases.back(), Phase::installing());
    EXPECT_EQ(phases[phases.size() - 2], Phase::downloading(1.0));
    EXPECT_EQ(application.quits, 1);
    EXPECT_TRUE(browser.opened.empty());

    // The new program's marker is the sign that the swap is over, so it is awaited before the
    // installed version is read. The work folder gets a wait of its own, as it may go a little
    // later.
    ASSERT_TRUE(test::eventually([&] { return started("2.0.0"); }));
    EXPECT_EQ(installedVersion(), "2.0.0");
    EXPECT_TRUE(test::eventually([&] { return !workFolder(); }));
    EXPECT_FALSE(started("1.0.0"));
    expectNoDownloadLeft();
    EXPECT_FALSE(fs::exists(setup.failureReport));
}

TEST_F(UpdateInstallerTest, UpperCaseDigestMatches)
{
    // publish() signed the lowercase digest and only the manifest's copy is changed afterwards. To
    // pass, both the comparison with the file and the signature check have to cope with the other
    // case.
    ReleaseInfo release = publish(TestArchive::bundle("2.0.0"));
    for (char& c : *release.sha256)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    install(release);
    EXPECT_TRUE(test::eventually([&] { return started("2.0.0"); }));
    EXPECT_EQ(installedVersion(), "2.0.0");
}

TEST_F(UpdateInstallerTest, RefusesReleasesThatAreNotVerified)
{
    // A sound key pair that setup.publicKeys doesn't list, so its signatures are well formed but
    // not trusted.
    TestSigner stranger;
    const std::string notVerified = InstallError::notVerified().what();
    // Each case takes a valid release and spoils one field, so the refusal can be traced to that
    // field.
    struct Case {
        const char* what;
        std::function<void(ReleaseInfo&)> spoil;
    };
    const Case cases[] = {
        {"bad hash", [](ReleaseInfo& r) { r.sha256 = std::string(64, 'a'); }},
        {"no hash", [](ReleaseInfo& r) { r.sha256.reset(); }},
        {"hash with a trailing blank", [](ReleaseInfo& r) { *r.sha256 += " "; }},
        {"no signature", [](ReleaseInfo& r) { r.signature.reset(); }},
        {"signed by someone else",
         [&](ReleaseInfo& r) {
             r.signature = stranger.signHex(ReleaseSignature::statement(BundleInfo::applicationId, r.version,
                                                                        ReleaseSignature::platform(), *r.sha256));
         }},
        {"signature of another version", [&](ReleaseInfo& r) { r.version = "2.0.1"; }},
        {"signed for another platform",
         [&](ReleaseInfo& r) {
             // The trusted key signs here, and id, version and digest are right. Only the platform
             // in the statement differs, so the refusal must come from that.
             r.signature = signer.signHex(
                 ReleaseSignature::statement(BundleInfo::applicationId, r.version, "linux-sparc64", *r.sha256));
         }},
        {"signed under the v1 statement",
         [&](ReleaseInfo& r) {
             // Again the trusted key, but over a text that lacks the platform. A good key is not
             // enough if the statement has another form.
             r.signature = signer.signHex("vellumtide-release-v1\nid: " + std::string(BundleInfo::applicationId) +
                                          "\nversion: " + r.version + "\nsha256: " + *r.sha256 + "\n");
         }},
    };
    for (const Case& c : cases) {
        // Published afresh for each case, because spoil() changes the release it is given.
        ReleaseInfo release = publish(TestArchive::bundle("2.0.0"));
        c.spoil(release);
        phases.clear();
        EXPECT_EQ(failureOf(release), notVerified) << c.what;
        // Even a release without a hash or signature is downloaded first: these checks run once
        // the installing phase has been reported, but before anything is unpacked.
        EXPECT_EQ(phases.back(), Phase::installing()) << c.what;
        EXPECT_FALSE(workFolder()) << c.what << ": nothing is unpacked before the checks pass";
    }
    expectUntouched();
}

TEST_F(UpdateInstallerTest, TheManifestSizeIsRequiredAndBoundsTheDownload)
{
    // A missing, a zero and a negative size are all refused up front, which the request count of 0
    // after the loop confirms.
    for (std::optional<int64_t> size : {std::optional<int64_t>(), std::optional<int64_t>(0), std::optional<int64_t>(-5)}) {
        ReleaseInfo release = publish(TestArchive::bundle("2.0.0"));
        release.size = size;
        phases.clear();
        EXPECT_EQ(failureOf(release), InstallError::notVerified().what());
        EXPECT_TRUE(phases.empty()) << "refused before any download";
    }
    EXPECT_EQ(fake.requestCount(), 0u);

    // A body longer than announced stops at the size.
    ReleaseInfo release = publish(TestArchive::bundle("2.0.0"));
    *release.size -= 1;
    // The served archive is now one byte longer than the manifest says. The count of 1 shows that
    // this release, unlike those above, did reach the download.
    EXPECT_EQ(failureOf(release), InstallError::notVerified().what());
    EXPECT_EQ(fake.requestCount(), 1u);
    expectUntouched();
}

TEST_F(UpdateInstallerTest, AProgramThatDoesNotStartHereIsNeverInstalled)
{
    // Two of the programs below sleep for 300 seconds, so the test has to sit out this limit for
    // them. A short one keeps the run quick.
    setup.startCheckLimit = std::chrono::milliseconds(1500);
    // The ELF header of an s390x program: execution fails on this machine.
    const std::string otherMachine = std::string("\x7f" "ELF\x02\x02\x01\x00", 8) + std::string(8, '\0') +
                                     std::string("\x00\x02\x00\x16", 4) + std::string(40, '\0');
    struct Case {
        const char* what;
        std::string program;
    };
    // A program passes only if it prints exactly the expected line, exits with 0 and does so in
    // time. The cases break these one by one; the lingering one gives the right answer but never
    // finishes. With exec, the sleep replaces the shell, so ending that one process ends it all.
    const Case cases[] = {
        {"another machine's program", otherMachine},
        {"reports another version", "#!/bin/sh\necho 'Vellumtide 1.9.0'\n"},
        {"says more than the line", "#!/bin/sh\necho 'Vellumtide 2.0.0'; echo debug\n"},
        {"fails", "#!/bin/sh\necho 'Vellumtide 2.0.0'; exit 1\n"},
        {"never answers", "#!/bin/sh\nexec sleep 300\n"},
        {"answers, then lingers with the output open", "#!/bin/sh\necho 'Vellumtide 2.0.0'; exec sleep 300\n"},
        {"a missing interpreter", "#!/nonexistent/sh\necho 'Vellumtide 2.0.0'\n"},
    };
    for (const Case& c : cases) {
        // Real time, taken apart from the fixture's clock, so the bound below holds for the test
        // run itself.
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(failureOf(publishWithProgram(c.program)), InstallError::didNotStart().what()) << c.what;
        // Ended by the check's limit, not by the program: far sooner than its
        // 300 seconds, however loaded the machine.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60)) << c.what;
        EXPECT_FALSE(workFolder()) << c.what;
    }
    expectUntouched();
    EXPECT_STREQ(InstallError::didNotStart().what(), "The update didn't start on this computer, so it wasn't installed.");
}

TEST_F(UpdateInstallerTest, ANewProgramThatDoesNotAnswerAfterTheSwapIsTakenBack)
{
    ReleaseInfo release = publish(TestArchive::bundle("2.0.0"));
    // It passed its check where it was unpacked, then breaks before the swap.
    application.beforeExit = [&] {
        // Truncating an existing file keeps its permission bits, so the damaged program still runs
        // and ends with status 3. It fails by its answer, not for want of being executable.
        if (auto work = workFolder())
            std::ofstream(*work / "Vellumtide" / "bin" / "vellumtide", std::ios::trunc) << "#!/bin/sh\nexit 3\n";
    };
    // Returns normally: the breakage shows only after the application has quit. From then on the
    // old version's marker and the failure report are the only signs of it.
    install(release);
    EXPECT_EQ(application.quits, 1);
    ASSERT_TRUE(test::eventually([&] { return started("1.0.0"); }));
    EXPECT_EQ(installedVersion(), "1.0.0");
    EXPECT_TRUE(test::eventually([&] { return !workFolder(); }));
    EXPECT_EQ(TempDir::read(setup.failureReport), "2.0.0\n");

    // The restarted version tells the user once.
    auto failure = UpdateInstaller::previousFailure(setup.failureReport);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, InstallError::didNotStart());
    // Reading the report uses it up, so a second look finds nothing. An empty path, meaning no
    // report file, also gives no failure.
    EXPECT_EQ(UpdateInstaller::previousFailure(setup.failureReport), std::nullopt);
    EXPECT_EQ(UpdateInstaller::previousFailure(""), std::nullopt);
}

TEST_F(UpdateInstallerTest, RefusesArchivesThatDoNotHoldThisApplication)
{
    const std::string notVellumtide = InstallError::notVellumtide().what();
    auto withEscape = TestArchive::bundle("2.0.0");
    // The name starts with the right folder and then climbs out. Unpacked in
    // parent/vellumtide-update-x it would end as parent/escaped; unpacked one level higher it
    // would be dir/escaped. Both places are checked after the loop.
    withEscape.push_back(TestArchive::file("Vellumtide/../../escaped", "planted"));
    auto withoutProgram = TestArchive::bundle("2.0.0");
    // Removes entry 2, the program. The link bin/current stays and now points to nothing.
    withoutProgram.erase(withoutProgram.begin() + 2);
    struct Case {
        const char* what;
        std::vector<TestArchive::Entry> entries;
    };
    // publish() signs every one of these correctly as version 2.0.0, so they pass verification and
    // can be refused only for their content. In the second case the archive calls itself 2.0.1
    // while the manifest says 2.0.0.
    const Case cases[] = {
        {"another id", TestArchive::bundle("2.0.0", "org.example.other")},
        {"another version", TestArchive::bundle("2.0.1")},
        {"../ entry", withEscape},
        {"no program", withoutProgram},
        {"no bundle folder", {TestArchive::file("Vellumtide", "just a file")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(publish(c.entries)), notVellumtide) << c.what;
        EXPECT_FALSE(workFolder()) << c.what << ": a refused release leaves no copy beside the bundle";
    }
    EXPECT_FALSE(fs::exists(parent / "escaped"));
    EXPECT_FALSE(fs::exists(dir / "escaped"));
    expectUntouched();
}

TEST_F(UpdateInstallerTest, DownloadFailuresGiveTheirSentences)
{
    ReleaseInfo release = publish(TestArchive::bundle("2.0.0"));
    // Takes the place of the good reply that publish() set up for the same path.
    fake.replyAlways("GET", kReleasePath, FakeReply::json(404, "missing"), kDownloadHost);
    EXPECT_EQ(failureOf(release), "The update couldn't be downloaded (404). Try again later.");
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), Phase::downloading(0));
    EXPECT_NE(phases.back(), Phase::installing());

    std::string archive = TempDir::read(dir / "release.tar.gz");
    // A broken connection has no status code to show, so the user gets the general sentence
    // instead of the one with "(404)".
    fake.replyAlways("GET", kReleasePath, FakeReply::dropped(archive), kDownloadHost);
    EXPECT_EQ(failureOf(release), "The update couldn't be downloaded. Check your connection and try again.");

    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "a failed download leaves nothing behind";
    expectUntouched();
}

TEST_F(UpdateInstallerTest, ADownloadFollowsARedirectWhoseOwnBodyIsBounded)
{
    // An archive of another application: reaching that refusal means the
    // download arrived through the redirect and passed its checks.
    ReleaseInfo release = publish(TestArchive::bundle("2.0.0", "org.example.other"));
    // The real address is saved before the release is pointed at /moved. The signature stays
    // valid, since it doesn't cover the address.
    const std::string target = release.url;
    release.url = std::string("https://") + kDownloadHost + "/moved";
    FakeReply moved = FakeReply::json(302, "<html>Moved</html>");
    moved.headers = {{"Location", target}, {"content-type", "text/html"}};
    fake.replyAlways("GET", "/moved", moved, kDownloadHost);
    EXPECT_EQ(failureOf(release), InstallError::notVellumtide().what());

    // Status and Location stay as they were; only the redirect's body becomes endless. The
    // installer must give up on it rather than read on towards the target.
    moved.body = std::string(64 * 1024, ' ');
    moved.endless = true;
    fake.replyAlways("GET", "/moved", moved, kDownloadHost);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(release), InstallError::connectionMessage());
    // Ended by the size cap: an endless body never stalls, and the ceiling is half an hour.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60));
    expectUntouched();
}

TEST_F(UpdateInstallerTest, DownloadThatStallsIsAbandoned)
{
    ReleaseInfo release = publish(TestArchive::bundle("2.0.0"));
    FakeReply silent = FakeReply::ok(TempDir::read(dir / "release.tar.gz"));
    silent.delay = std::chrono::seconds(300);  // ends early when the fake stops
    fake.replyAlways("GET", kReleasePath, silent, kDownloadHost);
    RushingClock rushing;
    // Built by hand because install() would pass the fixture's real clock.
    UpdateInstaller installer(fake.client(), browser, application, rushing, setup);
    auto began = std::chrono::steady_clock::now();
    try {
        installer.install(release, [](const Phase&) {});
        // Records the failure without leaving the test, so the checks below still run.
        ADD_FAILURE() << "a stalled download must fail";
    } catch (const InstallError& error) {
        EXPECT_STREQ(error.what(), "The update couldn't be downloaded. Check your connection and try again.");
    }
    // Abandoned on the clock that rushes past the stall limit, not after the silence.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60));
    expectUntouched();
}

TEST_F(UpdateInstallerTest, ADownloadThatKeepsTricklingEndsAtItsCeiling)
{
    ReleaseInfo release = publish(TestArchive::bundle("2.0.0"));
    // Never silent for long, but far slower than the ceiling allows: the whole
    // archive would take minutes.
    const std::string archive = TempDir::read(dir / "release.tar.gz");
    // Guards the test's own premise: at one byte every 500 ms, 240 bytes would take 120 seconds,
    // twice the bound checked below. A much smaller archive could arrive whole and prove nothing.
    ASSERT_GT(archive.size(), 240u);
    fake.replyAlways("GET", kReleasePath, FakeReply::trickled(archive, std::chrono::milliseconds(500)), kDownloadHost);
    // Slightly longer than one 500 ms gap, so data is still coming in when the ceiling is reached
    // and silence can't be what ends the download.
    setup.downloadCeiling = std::chrono::milliseconds(600);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(release), InstallError::connectionMessage());
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60)) << "ended at the ceiling";
    expectUntouched();
}

TEST_F(UpdateInstallerTest, BundleThatCannotBeReplacedOpensTheBrowser)
{
    ReleaseInfo release = publish(TestArchive::bundle("2.0.0"));
    // Handing over to the browser is not an error: no exception, no phase, just the release's
    // address opened once. The lists are cleared first because all the steps below share one
    // fixture.
    auto expectBrowser = [&](const char* what) {
        browser.opened.clear();
        phases.clear();
        EXPECT_EQ(failureOf(release), std::nullopt) << what;
        EXPECT_EQ(browser.opened, std::vector<std::string>{release.url}) << what;
        EXPECT_TRUE(phases.empty()) << what;
    };

    // Writing is denied for one path at a time. Either is enough to rule out a swap, which
    // replaces the bundle within the folder that holds it.
    setup.isWritable = [&](const fs::path& path) { return path != bundle; };
    expectBrowser("bundle not writable");
    setup.isWritable = [&](const fs::path& path) { return path != parent; };
    expectBrowser("folder holding the bundle not writable");
    // Without a function of its own the installer looks at the real permissions again, so the next
    // steps fail for their own reasons only.
    setup.isWritable = nullptr;

    setup.publicKeys.clear();
    expectBrowser("a build without a release key");
    setup.publicKeys = {signer.publicKeyHex()};

    fs::path renamed = dir / "Other";
    fs::create_directories(renamed / "bin");
    setup.executable = renamed / "bin" / "vellumtide";
    expectBrowser("a folder not named Vellumtide");

    // For a program in ~/bin, two levels up is the home folder itself. Swapping that out would
    // take the user's files along, so it must never count as a bundle.
    dir.write("home/bin/vellumtide", "");
    setup.homeDirectory = dir / "home";
    setup.executable = dir / "home" / "bin" / "vellumtide";
    expectBrowser("the home folder");

    // None of the steps above contacted the download host: whether the bundle can be replaced is
    // settled before any request.
    EXPECT_EQ(fake.requestCount(), 0u);
    expectUntouched();
}

TEST_F(UpdateInstallerTest, ThisProcessIsNoBundle)
{
    // The test program lives in a build tree, not in a "Vellumtide" bundle.
    UpdateInstaller::Setup current = UpdateInstaller::Setup::current();
    EXPECT_EQ(current.processId, ::getpid());
    EXPECT_EQ(current.executable.filename(), "vt_update_tests");
    EXPECT_EQ(UpdateInstaller::replaceableBundle(), std::nullopt);
    // The result has its symbolic links resolved, so it is compared with the canonical path and
    // not with the path the fixture built.
    EXPECT_EQ(UpdateInstaller::replaceableBundle(setup), fs::canonical(bundle));
}

TEST_F(UpdateInstallerTest, RealPermissionsDecideWhetherTheBundleIsReplaceable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    // Only the folder around the bundle loses its write bit; the bundle keeps its own. Renaming a
    // folder needs write permission on the one that holds it, so this alone has to prevent the
    // swap.
    fs::permissions(parent, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(UpdateInstaller::replaceableBundle(setup), std::nullopt);
    // Giving the bit back shows that it was the cause, and lets the temporary folder be cleared
    // away afterwards.
    fs::permissions(parent, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(UpdateInstaller::replaceableBundle(setup), fs::canonical(bundle));
}

TEST_F(UpdateInstallerTest, FailedSwapPutsTheOldVersionBackAndStartsIt)
{
    ReleaseInfo release = publish(TestArchive::bundle("2.0.0"));
    // The staged copy vanishes before the script moves it in.
    application.beforeExit = [&] {
        // With the staged folder gone there is nothing to move in, so the swap itself fails. In
        // the earlier test that damages the program, the new copy does get in and is taken back
        // for not answering.
        if (auto work = workFolder())
            fs::remove_all(*work / "Vellumtide");
    };
    install(release);
    EXPECT_EQ(application.quits, 1);
    ASSERT_TRUE(test::eventually([&] { return started("1.0.0"); }));
    EXPECT_EQ(installedVersion(), "1.0.0");
    EXPECT_TRUE(test::eventually([&] { return !workFolder(); }));
    // Checked after the work folder has gone, so a late start of the new version would have had
    // time to show.
    EXPECT_FALSE(started("2.0.0"));
}

}  // namespace
}  // namespace vt
