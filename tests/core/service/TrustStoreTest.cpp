// Finding the system's certificate store wherever the distribution keeps it,
// and every exchange trusting exactly that store.
#include "service/HttpClient.h"
#include "service/TrustStore.h"

#include "support/FakeService.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FakeReply;
using test::FakeService;
using test::TempDir;

TEST(TrustStoreTest, TheVariablesComeFirstThenTheFirstBundleFileThenTheFirstFolder) {
    TempDir dir;
    const std::string fedora = dir.write("pki/tls/certs/ca-bundle.crt", "pem").string();
    const std::string suse = dir.write("ssl/ca-bundle.pem", "pem").string();
    const std::string own = dir.write("own.pem", "pem").string();
    const std::string folder = (dir / "pki/tls/certs").string();
    const std::string missing = (dir / "missing").string();
    const std::string debian = (dir / "ssl/certs/ca-certificates.crt").string();  // not there
    fs::create_directories(dir / "ssl/certs");
    const std::string debianFolder = (dir / "ssl/certs").string();
    const std::vector<std::string> fileNames{debian, folder /* a folder, not a bundle */, fedora, suse};
    const std::vector<std::string> folderNames{missing, debianFolder, folder};
    std::vector<const char*> files, folders;
    for (const auto& name : fileNames) files.push_back(name.c_str());
    for (const auto& name : folderNames) folders.push_back(name.c_str());

    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        bool withFiles;
        TrustStore expected;
    };
    const Case cases[] = {
        {"no variables: the first bundle file there", {}, true, {fedora, {}}},
        {"SSL_CERT_FILE", {{"SSL_CERT_FILE", own}}, true, {own, {}}},
        {"SSL_CERT_DIR", {{"SSL_CERT_DIR", debianFolder}}, true, {{}, debianFolder}},
        {"SSL_CERT_DIR, a list", {{"SSL_CERT_DIR", missing + ":" + folder}}, true, {{}, missing + ":" + folder}},
        {"both variables", {{"SSL_CERT_FILE", own}, {"SSL_CERT_DIR", folder}}, true, {own, folder}},
        {"variables naming nothing", {{"SSL_CERT_FILE", missing}, {"SSL_CERT_DIR", missing}}, true, {fedora, {}}},
        {"no bundle file: the first folder there", {}, false, {{}, debianFolder}},
    };
    for (const Case& c : cases) {
        const auto environment = [&](const char* name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::string() : found->second;
        };
        const TrustStore store = TrustStore::find(environment, c.withFiles ? std::span(files) : std::span<const char*>(),
                                                  folders);
        EXPECT_EQ(store.file, c.expected.file) << c.name;
        EXPECT_EQ(store.folder, c.expected.folder) << c.name;
    }
    const auto none = [](const char*) { return std::string(); };
    EXPECT_FALSE(TrustStore::find(none, {}, std::span(folders).first(1)).found());
}

class TrustedExchange : public ::testing::Test {
protected:
    FakeService fake;

    // The fake's own hooks with `store` in place of the system's and no
    // extra CA: what the exchange trusts is the store alone.
    HttpClient::TestHooks storeOnly(TrustStore store) const {
        HttpClient::TestHooks hooks = fake.hooks();
        hooks.extraCaFile.reset();
        hooks.trustStore = std::move(store);
        return hooks;
    }

    std::optional<HttpError::Kind> failure(const HttpClient& client) const {
        HttpRequest request;
        request.url = fake.origin() + "/ping";
        try {
            EXPECT_EQ(client.perform(request).body, "pong");
        } catch (const HttpError& error) {
            return error.kind();
        }
        return std::nullopt;
    }
};

TEST_F(TrustedExchange, EveryExchangeTrustsTheStoreFoundAndNoOther) {
    fake.replyAlways("GET", "/ping", FakeReply::ok("pong"));
    TempDir dir;
    // The fake's CA as a bundle file, and in a folder of hashed names.
    fs::create_directories(dir / "certs");
    fs::copy_file(fake.caFile(), dir / "certs/test-ca.pem");
    const bool hashed = std::system(("openssl rehash '" + (dir / "certs").string() + "'").c_str()) == 0;
    ASSERT_TRUE(hashed);
    EXPECT_EQ(failure(HttpClient(storeOnly({fake.caFile(), {}}))), std::nullopt);
    EXPECT_EQ(failure(HttpClient(storeOnly({{}, dir / "certs"}))), std::nullopt);
    // A store without the fake's CA (libcurl's built-in place must not stand in).
    const fs::path otherCa = dir.write("other.pem", TempDir::read(FakeService().caFile()));
    EXPECT_EQ(failure(HttpClient(storeOnly({otherCa, {}}))), HttpError::Kind::Tls);
    // No store at all: the exchange fails as an insecure connection would.
    EXPECT_EQ(failure(HttpClient(storeOnly({}))), HttpError::Kind::Tls);
}

// Runs in a private mount namespace (below): the system's store is looked
// for with the test CA only at another distribution's place.
TEST(TrustStoreInNamespace, DISABLED_ReachesTheServiceThroughTheStoreFound) {
    const char* url = std::getenv("VT_TRUST_URL");
    const char* resolve = std::getenv("VT_TRUST_RESOLVE");
    const char* place = std::getenv("VT_TRUST_PLACE");
    ASSERT_TRUE(url && resolve && place);
    EXPECT_EQ(TrustStore::system().file, fs::path(place));
    HttpClient::TestHooks hooks;
    hooks.resolve = {resolve};
    HttpRequest request;
    request.url = url;
    EXPECT_EQ(HttpClient(hooks).perform(request).body, "pong");
}

// Builds a private /etc whose every entry is the real one's except the
// certificate stores (ssl, pki), puts the test CA at `place` only, and runs
// the test above there. Status 125: no namespace to be had here. The private
// /etc is built on a tmpfs mounted, inside the namespace, over an empty
// folder of this test's own, which goes when the test ends: a fixed mount
// point (/mnt, say) would hide whatever lives below it, the test program and
// the CA included where the checkout or TMPDIR is there.
int runWithStoreOnlyAt(const std::string& place, const FakeService& fake) {
    const std::string script = R"sh(
set -e
mount --make-rprivate / 2>/dev/null || true
etc=$VT_TRUST_ETC
mount -t tmpfs tmpfs "$etc"
for entry in /etc/* /etc/.[!.]*; do
  [ -e "$entry" ] || [ -L "$entry" ] || continue
  name=${entry#/etc/}
  case "$name" in ssl|pki) continue ;; esac
  if [ -L "$entry" ]; then cp -P "$entry" "$etc/$name"
  elif [ -d "$entry" ]; then mkdir "$etc/$name" && mount --rbind "$entry" "$etc/$name"
  else touch "$etc/$name" && mount --bind "$entry" "$etc/$name"
  fi
done
mkdir -p "$etc/ssl" "$etc/$(dirname "${VT_TRUST_PLACE#/etc/}")"
cp "$VT_TRUST_CA" "$etc/${VT_TRUST_PLACE#/etc/}"
mount --rbind "$etc" /etc
exec "$0" --gtest_also_run_disabled_tests --gtest_filter=TrustStoreInNamespace.DISABLED_ReachesTheServiceThroughTheStoreFound
)sh";
    const std::string host = fake.hostNames().front();
    setenv("VT_TRUST_URL", (fake.originWithPort(host) + "/ping").c_str(), 1);
    setenv("VT_TRUST_RESOLVE", (host + ":" + std::to_string(fake.port()) + ":127.0.0.1").c_str(), 1);
    setenv("VT_TRUST_PLACE", place.c_str(), 1);
    setenv("VT_TRUST_CA", fake.caFile().c_str(), 1);
    const TempDir etc;
    setenv("VT_TRUST_ETC", etc.path().c_str(), 1);
    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    // As root a mount namespace alone; otherwise one inside a user namespace.
    std::vector<std::string> command{"unshare", "--mount"};
    if (geteuid() != 0) command.insert(command.begin() + 1, "--map-root-user");
    const auto run = [](std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        int status = 0;
        if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 125;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    };
    auto probe = command;
    probe.insert(probe.end(), {"mount", "-t", "tmpfs", "tmpfs", etc.path().string()});
    if (run(probe) != 0) return 125;
    command.insert(command.end(), {"sh", "-c", script, program});
    return run(command);
}

TEST(TrustStoreNamespace, AnotherDistributionsPlaceIsFoundAndTrusted) {
    FakeService fake;
    fake.replyAlways("GET", "/ping", FakeReply::ok("pong"));
    for (const char* place : {"/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"}) {
        const int status = runWithStoreOnlyAt(place, fake);
        if (status == 125) GTEST_SKIP() << "no private mount namespace here (unshare refused)";
        EXPECT_EQ(status, 0) << "the test CA only at " << place;
    }
}

}  // namespace
}  // namespace vt
