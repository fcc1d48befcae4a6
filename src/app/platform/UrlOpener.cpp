#include "platform/UrlOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcOpener, "vt.opener")

QThreadPool& pool() {
    // Never destroyed: a destroyed pool waits for its work, and quitting
    // must not wait on an opener that hangs.
    static QThreadPool* openers = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(UrlOpener::maxOpening);
        return made;
    }();
    return *openers;
}

std::atomic<int>& inFlight() {
    static std::atomic<int> count = 0;
    return count;
}

// Takes one of the places with the desktop; false when none is left.
bool reservePlace() {
    int taken = inFlight().load();
    do {
        if (taken >= UrlOpener::maxOpening) return false;
    } while (!inFlight().compare_exchange_weak(taken, taken + 1));
    return true;
}

std::mutex& handOverLock() {
    static std::mutex lock;
    return lock;
}

UrlOpener::HandOver& replacedHandOver() {
    static UrlOpener::HandOver replaced;
    return replaced;
}

UrlOpener::HandOver currentHandOver() {
    const std::lock_guard held(handOverLock());
    return replacedHandOver();
}

bool isWeb(const QUrl& url) {
    return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

// Qt's own opener, never waited for: while it still holds an earlier
// address, this one fails.
bool throughQt(const QUrl& url) {
    static std::mutex inside;
    const std::unique_lock turn(inside, std::try_to_lock);
    if (!turn.owns_lock()) {
        qCWarning(lcOpener) << "the desktop is still opening an earlier address; not waiting for it";
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool desktopHandOver(const QUrl& url) {
    if (isWeb(url)) {
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!xdgOpen.isEmpty()) return QProcess::startDetached(xdgOpen, {url.toString(QUrl::FullyEncoded)});
    }
    // No xdg-open: Qt knows the other ways (a browser named in the
    // environment, the desktop's own tool, the portal in a sandbox).
    return throughQt(url);
}

void tell(const std::function<void()>& failed) {
    // The application object lives on the GUI thread for as long as
    // anything can be told.
    if (QCoreApplication* app = QCoreApplication::instance(); app && failed)
        QMetaObject::invokeMethod(app, failed, Qt::QueuedConnection);
}
}  // namespace

void UrlOpener::open(const QUrl& url, std::function<void()> failed) {
    if (!reservePlace()) {
        qCWarning(lcOpener) << "not opening a" << url.scheme() << "link:" << maxOpening
                            << "earlier ones are still opening";
        tell(failed);
        return;
    }
    // The pool has a thread for every place: the address starts at once.
    pool().start([url, failed] {
        const HandOver replaced = currentHandOver();
        const bool opened = replaced ? replaced(url) : desktopHandOver(url);
        --inFlight();
        if (opened) return;
        qCWarning(lcOpener) << "the desktop did not open" << url.scheme() << "link";
        tell(failed);
    });
}

int UrlOpener::opening() {
    return inFlight().load();
}

void UrlOpener::setHandOver(HandOver handOver) {
    const std::lock_guard held(handOverLock());
    replacedHandOver() = std::move(handOver);
}

}  // namespace vt
