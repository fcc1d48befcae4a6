// "Show in Folder": the file manager's ShowItems call over D-Bus, and the
// folder opened instead when no file manager answers.
#include "platform/SystemDesktopIntegration.h"
#include "platform/UrlOpener.h"

#include "app/support/NothingToOpenWith.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>

namespace vt {
namespace {

bool spinUntil(const std::function<bool()>& done) {
    QDeadlineTimer limit(10'000);
    while (!done()) {
        if (limit.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Receives the file: addresses the desktop would open (on the opener's thread).
class OpenedFolders final : public QObject {
    Q_OBJECT
public:
    OpenedFolders() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~OpenedFolders() override { QDesktopServices::unsetUrlHandler("file"); }
    std::vector<QUrl> urls() {
        QMutexLocker locked(&lock_);
        return urls_;
    }
public slots:
    void open(const QUrl& url) {
        QMutexLocker locked(&lock_);
        urls_.push_back(url);
    }

private:
    QMutex lock_;
    std::vector<QUrl> urls_;
};

// A browser that hangs: it takes the address and answers only when let go
// (or after a while, so that an opener run on the GUI thread ends the test
// with a failure rather than a hang). Called on whatever thread opens.
class HangingBrowser final : public QObject {
    Q_OBJECT
public:
    HangingBrowser() { QDesktopServices::setUrlHandler("https", this, "open"); }
    ~HangingBrowser() override {
        release.release(100);
        QDesktopServices::unsetUrlHandler("https");
    }
    QSemaphore entered;
    QSemaphore release;
    QSemaphore done;
    QMutex lock;
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) {
        {
            QMutexLocker locked(&lock);
            urls.push_back(url);
        }
        entered.release();
        (void)release.tryAcquire(1, 10'000);
        done.release();
    }
};

// A file manager on the session bus.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown = uris; }
};

// A private session bus for this test binary when it has none, so that
// the D-Bus half runs everywhere; stopped at the end.
class PrivateBus final : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        // A loaded machine may take a while to start it.
        if (!daemon_.waitForStarted(30000) || !daemon_.waitForReadyRead(30000)) return;
        const QByteArray address = daemon_.readLine().trimmed();
        if (!address.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    void TearDown() override {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.terminate();
        daemon_.waitForFinished();
    }

private:
    QProcess daemon_;
};
const auto* const privateBus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

const std::vector<std::filesystem::path> items = {"/home/ann/.claude/projects/p/a b.jsonl",
                                                  "/home/ann/.claude/projects/p/c.jsonl"};

TEST(DesktopIntegrationTest, TheFileChooserOpensInTheDownloadFolderElseHome) {
    test::TempDir dir;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const std::filesystem::path home = dir.path() / "home";
    std::filesystem::create_directories(home);
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir.path() / "config").string()));
    // The desktop's own name for the download folder.
    dir.write("config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    std::filesystem::create_directories(home / "Fetched");
    // Started from somewhere else altogether.
    const QString startedIn = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path().string()));

    const QString withDownloads = SystemDesktopIntegration::chooserFolder();
    QWidget parent;
    SystemDesktopIntegration desktop;
    desktop.chooseFiles(&parent, "Choose", {"All files (*)"}, [](std::vector<std::filesystem::path>) {});
    auto* dialog = parent.findChild<QFileDialog*>();
    const QString dialogFolder = dialog ? dialog->directory().absolutePath() : QString();
    if (dialog) dialog->reject();
    std::filesystem::remove(home / "Fetched");
    const QString withoutDownloads = SystemDesktopIntegration::chooserFolder();

    QDir::setCurrent(startedIn);
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
    EXPECT_EQ(withDownloads.toStdString(), (home / "Fetched").string());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogFolder.toStdString(), (home / "Fetched").string());
    EXPECT_EQ(withoutDownloads.toStdString(), home.string());
}

// A desktop that takes addresses in place of the real one (UrlOpener's
// hand-over), on the opener threads: it hangs on an address whose host is
// hang.test until let go (or, should the opener ever wait for it, for long
// enough to fail the test rather than hang it), and takes every other at once.
class HangingHandOver final {
public:
    HangingHandOver() {
        UrlOpener::setHandOver([this](const QUrl& url) {
            if (url.host() == "hang.test") {
                hanging.release();
                (void)release.tryAcquire(1, 20'000);
            } else {
                QMutexLocker locked(&lock);
                taken.push_back(url);
            }
            handedOver.release();
            return true;
        });
    }
    ~HangingHandOver() {
        release.release(UrlOpener::maxOpening);
        // Nothing of this one may be called once it has gone.
        spinUntil([] { return UrlOpener::opening() == 0; });
        UrlOpener::setHandOver({});
    }
    std::vector<QUrl> takenNow() {
        QMutexLocker locked(&lock);
        return taken;
    }
    QSemaphore hanging;
    QSemaphore release;
    QSemaphore handedOver;

private:
    QMutex lock;
    std::vector<QUrl> taken;
};

// The browser is started off the GUI thread: while it hangs the GUI thread
// goes on with its events. An address that is no web address is refused at once.
TEST(DesktopIntegrationTest, OpeningAWebLinkNeverWaitsForTheBrowser) {
    HangingHandOver desktopTakes;
    SystemDesktopIntegration desktop;
    EXPECT_TRUE(desktop.openWebLink("https://hang.test/payouts"));
    ASSERT_TRUE(desktopTakes.hanging.tryAcquire(1, 10'000)) << "the browser was asked";
    // The browser hangs now: the GUI thread still runs a timer's event.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(spinUntil([&] { return ticked; }));
    EXPECT_EQ(desktopTakes.handedOver.available(), 0) << "the GUI thread ran while the browser hung";
    EXPECT_FALSE(desktop.openWebLink("file:///etc/passwd"));
    EXPECT_FALSE(desktop.openWebLink("javascript:alert(1)"));
}

// Links opened one after another while an earlier one hangs each open in
// turn; none of them waits for the hung one to end.
TEST(DesktopIntegrationTest, AHungOpenDoesNotHoldTheNextLinks) {
    HangingHandOver desktopTakes;
    SystemDesktopIntegration desktop;
    ASSERT_TRUE(desktop.openWebLink("https://hang.test/sign-in"));
    ASSERT_TRUE(desktopTakes.hanging.tryAcquire(1, 10'000));
    std::vector<QUrl> later;
    for (int i = 0; i < 5; ++i) {
        later.emplace_back(QStringLiteral("https://example.test/page-%1").arg(i));
        bool failed = false;
        ASSERT_TRUE(desktop.openWebLinkOrReport(later.back().toString(), [&failed] { failed = true; }));
        ASSERT_TRUE(desktopTakes.handedOver.tryAcquire(1, 10'000)) << "link " << i << " waited";
        // Done with this one before the user clicks the next.
        ASSERT_TRUE(spinUntil([] { return UrlOpener::opening() == 1; }));
        EXPECT_FALSE(failed);
    }
    EXPECT_EQ(desktopTakes.takenNow(), later);
    EXPECT_EQ(desktopTakes.handedOver.available(), 0) << "the first one still hangs";
}

// No more than a few addresses wait on the desktop at once: one more is told
// as not opened, at once and on the GUI thread, rather than queued behind
// them; once one of them ends, the next address opens again.
TEST(DesktopIntegrationTest, OpensPastTheBoundFailAtOnce) {
    HangingHandOver desktopTakes;
    SystemDesktopIntegration desktop;
    for (int i = 0; i < UrlOpener::maxOpening; ++i)
        ASSERT_TRUE(desktop.openWebLink(QStringLiteral("https://hang.test/%1").arg(i)));
    ASSERT_TRUE(desktopTakes.hanging.tryAcquire(UrlOpener::maxOpening, 10'000));
    std::atomic<bool> onGuiThread = false;
    bool told = false;
    EXPECT_TRUE(desktop.openWebLinkOrReport("https://example.test/one-too-many", [&] {
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        told = true;
    }));
    ASSERT_TRUE(spinUntil([&] { return told; }));
    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(desktopTakes.takenNow().empty());

    desktopTakes.release.release(1);
    ASSERT_TRUE(desktopTakes.handedOver.tryAcquire(1, 10'000));
    ASSERT_TRUE(spinUntil([] { return UrlOpener::opening() == UrlOpener::maxOpening - 1; }));
    bool failed = false;
    EXPECT_TRUE(desktop.openWebLinkOrReport("https://example.test/after", [&failed] { failed = true; }));
    ASSERT_TRUE(desktopTakes.handedOver.tryAcquire(1, 10'000));
    EXPECT_EQ(desktopTakes.takenNow(), std::vector<QUrl>{QUrl("https://example.test/after")});
    EXPECT_FALSE(failed);
}

// With nothing to open web addresses with, the desktop says so later, on
// the GUI thread (the sign-in page then tells the user it could not open).
TEST(DesktopIntegrationTest, AWebLinkTheDesktopCannotOpenIsReported) {
    test::NothingToOpenWith nothing;
    QDesktopServices::unsetUrlHandler("https");
    if (QDesktopServices::openUrl(QUrl("https://127.0.0.1:9/probe")))
        GTEST_SKIP() << "this desktop opens web addresses without a browser on the path";
    SystemDesktopIntegration desktop;
    std::atomic<bool> onGuiThread = false;
    bool told = false;
    EXPECT_TRUE(desktop.openWebLinkOrReport("https://127.0.0.1:9/extension/connect", [&] {
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        told = true;
    }));
    ASSERT_TRUE(spinUntil([&] { return told; }));
    EXPECT_TRUE(onGuiThread);
}

// Without xdg-open, addresses go through Qt's opener, which takes one at a
// time: while it hangs on one, the next is told as not opened at once
// rather than waiting behind it.
TEST(DesktopIntegrationTest, AnAddressNeverWaitsBehindOneQtStillOpens) {
    test::NothingToOpenWith nothing;
    HangingBrowser browser;
    SystemDesktopIntegration desktop;
    EXPECT_TRUE(desktop.openWebLink("https://example.test/first"));
    ASSERT_TRUE(browser.entered.tryAcquire(1, 10'000));
    bool told = false;
    EXPECT_TRUE(desktop.openWebLinkOrReport("https://example.test/second", [&told] { told = true; }));
    ASSERT_TRUE(spinUntil([&] { return told; }));
    EXPECT_EQ(browser.done.available(), 0) << "told while the first still hangs";
    browser.release.release(1);
    ASSERT_TRUE(browser.done.tryAcquire(1, 10'000));
    ASSERT_TRUE(spinUntil([] { return UrlOpener::opening() == 0; }));
    QMutexLocker locked(&browser.lock);
    EXPECT_EQ(browser.urls, std::vector<QUrl>{QUrl("https://example.test/first")});
}

TEST(DesktopIntegrationTest, WithoutAFileManagerTheFolderOpens) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()->isServiceRegistered("org.freedesktop.FileManager1"))
        GTEST_SKIP() << "a real file manager is on this bus";
    OpenedFolders opened;
    SystemDesktopIntegration desktop;
    desktop.showInFolder(items);
    ASSERT_TRUE(spinUntil([&] { return !opened.urls().empty(); }));
    EXPECT_EQ(opened.urls().front(), QUrl::fromLocalFile("/home/ann/.claude/projects/p"));
    desktop.showInFolder({});
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.urls().size(), 1u) << "nothing to show opens nothing";
}

TEST(DesktopIntegrationTest, AFileManagerOnTheBusIsAskedToShowTheItems) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    FakeFileManager manager;
    if (!bus.registerService("org.freedesktop.FileManager1")) GTEST_SKIP() << "the name is taken";
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
    OpenedFolders opened;
    SystemDesktopIntegration desktop;
    desktop.showInFolder(items);
    ASSERT_TRUE(spinUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList({QUrl::fromLocalFile("/home/ann/.claude/projects/p/a b.jsonl").toString(),
                                          QUrl::fromLocalFile("/home/ann/.claude/projects/p/c.jsonl").toString()}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.urls().empty());
    bus.unregisterObject("/org/freedesktop/FileManager1");
    bus.unregisterService("org.freedesktop.FileManager1");
}

}  // namespace
}  // namespace vt

#include "DesktopIntegrationTest.moc"
