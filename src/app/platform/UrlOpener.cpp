#include "platform/UrlOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QThreadPool>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcOpener, "vt.opener")

QThreadPool& pool() {
    // Never destroyed: a destroyed pool waits for its work, and quitting
    // must not wait on an opener that hangs.
    static QThreadPool* serial = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *serial;
}
}  // namespace

void UrlOpener::open(const QUrl& url, std::function<void()> failed) {
    pool().start([url, failed = std::move(failed)] {
        if (QDesktopServices::openUrl(url)) return;
        qCWarning(lcOpener) << "the desktop did not open" << url.scheme() << "link";
        // The application object lives on the GUI thread for as long as
        // anything can be told.
        if (QCoreApplication* app = QCoreApplication::instance(); app && failed)
            QMetaObject::invokeMethod(app, failed, Qt::QueuedConnection);
    });
}

}  // namespace vt
