/*
 * Checks the local socket by which a running program answers later starts: claim listens on a path
 * or finds a live owner there, and send brings a text request that is answered and, for raise,
 * open and quit, turned into a signal. send blocks while the server lives on the test's thread, so
 * requests go through a worker as that thread turns the event loop. Other tests cover huge
 * requests, idle connections and the choice of the socket's folder, for which they change
 * environment variables of the whole process and put them back.
 */
#include "platform/SingleInstance.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vt {
namespace {

// Runs the event loop until done() holds, with a safety limit so a broken
// test fails instead of hanging.
bool spinUntil(const std::function<bool()>& done) {
    QDeadlineTimer limit(10'000);
    while (!done()) {
        if (limit.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The blocking client side runs on a worker so that the server, on this
// thread, can answer.
std::optional<QString> sendFromWorker(const QString& path, const QString& request) {
    // Has no value when nobody answered. An empty string is something else: the server took the
    // request and replied without text, as it does to raise.
    std::optional<QString> answer;
    bool finished = false;
    std::thread client([&] {
        answer = SingleInstance::send(path, request);
        finished = true;
    });
    // The server can read and answer only while this thread turns its event loop; joining straight
    // away would block it until send gave up.
    spinUntil([&] { return finished; });
    // Joined even when the wait ran out, because destroying a thread that is still joinable ends
    // the process, and the lambda refers to variables of this function.
    client.join();
    return answer;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    test::TempDir dir;
    QString path() const { return QString::fromStdString((dir.path() / "instance").string()); }
};

TEST_F(SingleInstanceTest, FirstClaimListensAndALaterClaimDefers) {
    SingleInstance first(path());
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(first.listening());
    SingleInstance second(path());
    EXPECT_FALSE(second.claim()) << "a live instance must never be taken over";
    EXPECT_FALSE(second.listening());
    // The first one still answers.
    EXPECT_EQ(sendFromWorker(path(), "ping"), QString("pong"));
}

TEST_F(SingleInstanceTest, StaleSocketFileIsReplaced) {
    {
        // A server that went away without removing its file.
        QLocalServer dead;
        dead.setSocketOptions(QLocalServer::NoOptions);
        ASSERT_TRUE(dead.listen(path()));
        // Leave the file behind the way a crash does.
        const auto file = dir.path() / "instance.keep";
        // Closing the server removes its socket file. A hard link keeps the same socket under
        // another name, and renaming it back leaves a file at the path with nobody listening,
        // which claim has to tell from a live instance.
        std::filesystem::create_hard_link(dir.path() / "instance", file);
        dead.close();
        std::filesystem::rename(file, dir.path() / "instance");
    }
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "instance"));
    SingleInstance instance(path());
    EXPECT_TRUE(instance.claim());
    EXPECT_EQ(sendFromWorker(path(), "ping"), QString("pong"));
}

TEST_F(SingleInstanceTest, RequestsBecomeSignals) {
    SingleInstance instance(path());
    ASSERT_TRUE(instance.claim());
    // The status text is appended to the answer to ping, so pong becomes pong mapped. Without a
    // status the answer is just pong, as the other tests expect.
    instance.setStatus([] { return QStringLiteral("mapped"); });
    int raised = 0;
    int quits = 0;
    std::vector<QString> addresses;
    QObject::connect(&instance, &SingleInstance::raiseRequested, [&] { ++raised; });
    QObject::connect(&instance, &SingleInstance::quitRequested, [&] { ++quits; });
    QObject::connect(&instance, &SingleInstance::addressReceived, [&](const QString& a) { addresses.push_back(a); });

    const QString callback = "vellumtide://auth/callback?code=abc&state=xyz";
    struct Case {
        QString request;
        std::optional<QString> answer;
    };
    const Case cases[] = {
        {"raise", QString()},
        {"open " + callback, QString()},
        {"ping", QString("pong mapped")},
        {"nonsense", QString()},
        {"quit", QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(sendFromWorker(path(), c.request), c.answer) << c.request.toStdString();
    ASSERT_TRUE(spinUntil([&] { return quits == 1; }));
    EXPECT_EQ(raised, 1);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], callback);
}

TEST_F(SingleInstanceTest, OversizedRequestIsDroppedAndTheServerKeepsWorking) {
    SingleInstance instance(path());
    ASSERT_TRUE(instance.claim());
    int addresses = 0;
    QObject::connect(&instance, &SingleInstance::addressReceived, [&] { ++addresses; });
    // Apart from its length this is a proper open request, so the size alone is the reason it is
    // dropped. The client's own result is not checked; the ping afterwards shows that the server
    // still serves.
    const QString huge = "open vellumtide://x?" + QString(SingleInstance::maxRequestBytes * 2, QChar('a'));
    sendFromWorker(path(), huge);
    EXPECT_EQ(sendFromWorker(path(), "ping"), QString("pong"));
    EXPECT_EQ(addresses, 0);
}

// Descriptors this process has open.
int openDescriptors() {
    int count = 0;
    // Reading the folder opens a descriptor of its own, which is counted on each call and so
    // cancels out in a difference.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST_F(SingleInstanceTest, IdleConnectionsDoNotPileUpAndARealRequestStillGetsThrough) {
    SingleInstance instance(path());
    ASSERT_TRUE(instance.claim());
    std::vector<QString> addresses;
    QObject::connect(&instance, &SingleInstance::addressReceived, [&](const QString& a) { addresses.push_back(a); });

    const int before = openDescriptors();
    constexpr int idle = 300;
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < idle; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        clients.back()->connectToServer(path());
        // Lets the server accept as the clients arrive, so that the queue of pending connections
        // does not fill up.
        if (i % 20 == 0) QCoreApplication::processEvents();
    }
    ASSERT_TRUE(spinUntil([&] {
        int connected = 0;
        // Counts clients that are past connecting, whether connected or already dropped. Asking
        // for the connected state could fail for good, as the server closes connections above its
        // cap.
        for (const auto& client : clients) connected += client->state() != QLocalSocket::ConnectingState;
        return connected == idle;
    }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_LE(instance.connectionCount(), SingleInstance::maxConnections);
    // The clients' own ends, plus at most the server's capped share.
    EXPECT_LE(openDescriptors() - before, idle + SingleInstance::maxConnections + 8);

    const QString callback = "vellumtide://auth/callback?code=abc&state=xyz";
    EXPECT_EQ(sendFromWorker(path(), "open " + callback), QString());
    ASSERT_TRUE(spinUntil([&] { return addresses.size() == 1; }));
    EXPECT_EQ(addresses[0], callback);
}

TEST_F(SingleInstanceTest, ASilentConnectionIsDroppedAfterTheIdleTime) {
    // Long enough that a loaded machine does not drop the connection before
    // the test has seen it open.
    SingleInstance instance(path(), nullptr, std::chrono::milliseconds(1000));
    ASSERT_TRUE(instance.claim());
    QLocalSocket silent;
    silent.connectToServer(path());
    ASSERT_TRUE(spinUntil([&] { return instance.connectionCount() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return silent.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(instance.connectionCount(), 0);
    EXPECT_EQ(sendFromWorker(path(), "ping"), QString("pong"));
}

TEST_F(SingleInstanceTest, NoInstanceMeansNoAnswer) {
    EXPECT_EQ(SingleInstance::send(path(), "raise", 200), std::nullopt);
    // An empty path is what defaultSocketPath returns when it refuses a folder, so send has to
    // take it as nobody being there.
    EXPECT_EQ(SingleInstance::send(QString(), "raise", 200), std::nullopt);
}

TEST_F(SingleInstanceTest, DefaultPathIsInAPrivateFolderUnderTheRuntimeDir) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir.path().string()));
    // A folder left too open by someone is tightened.
    std::filesystem::create_directory(dir.path() / "vellumtide");
    ::chmod((dir.path() / "vellumtide").c_str(), 0755);
    const QString socket = SingleInstance::defaultSocketPath();
    // Put back before the checks, so that a failing one cannot leave the variable changed for
    // later tests.
    qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_EQ(socket.toStdString(), (dir.path() / "vellumtide" / "instance").string());
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / "vellumtide").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Runs `body` with these variables set (an empty value: unset), then puts them back.
void withEnvironment(const std::vector<std::pair<const char*, QByteArray>>& values, const std::function<void()>& body) {
    // No value records that the variable was unset, which differs from being set to an empty
    // string. Names must not repeat in the list: the second saving would record the value set by
    // the first, and restoring in the same order would end with that.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
    for (const auto& [name, value] : values) {
        saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    body();
    for (const auto& [name, value] : saved) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
}

TEST_F(SingleInstanceTest, WithoutARuntimeDirTheFolderIsPrivateUnderTheUsersOwnStateFolder) {
    const QByteArray home = QByteArray::fromStdString((dir.path() / "home").string());
    struct Case {
        const char* name;
        QByteArray stateHome;
        std::filesystem::path expected;
    };
    // An absolute XDG_STATE_HOME is used as it is; when it is unset or relative the folder goes to
    // .local/state under HOME, so relative/state gives home/.local/state/vellumtide.
    const Case cases[] = {
        {"state home", QByteArray::fromStdString((dir.path() / "state").string()), dir.path() / "state" / "vellumtide"},
        {"default state home", QByteArray(), dir.path() / "home" / ".local" / "state" / "vellumtide"},
        {"relative state home is ignored", QByteArray("relative/state"),
         dir.path() / "home" / ".local" / "state" / "vellumtide"},
    };
    for (const Case& c : cases) {
        QString socket;
        withEnvironment({{"XDG_RUNTIME_DIR", QByteArray()}, {"XDG_STATE_HOME", c.stateHome}, {"HOME", home}},
                        [&] { socket = SingleInstance::defaultSocketPath(); });
        EXPECT_EQ(socket.toStdString(), (c.expected / "instance").string()) << c.name;
        struct stat info {};
        ASSERT_EQ(::stat(c.expected.c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.name;
        EXPECT_EQ(info.st_uid, ::getuid()) << c.name;
    }
    // And it works there.
    QString socket;
    withEnvironment({{"XDG_RUNTIME_DIR", QByteArray()}, {"HOME", home}, {"XDG_STATE_HOME", QByteArray()}},
                    [&] { socket = SingleInstance::defaultSocketPath(); });
    SingleInstance instance(socket);
    ASSERT_TRUE(instance.claim());
    EXPECT_EQ(sendFromWorker(socket, "ping"), QString("pong"));
}

TEST_F(SingleInstanceTest, AFolderThatIsALinkIsRefused) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir.path().string()));
    std::filesystem::create_directory(dir.path() / "elsewhere");
    // The link leads to a proper folder of the same user, so following it would show nothing
    // wrong. The refusal has to come from looking at the link itself, and is reported as an empty
    // path.
    std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "vellumtide");
    const QString socket = SingleInstance::defaultSocketPath();
    qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_TRUE(socket.isEmpty());
}

}  // namespace
}  // namespace vt
