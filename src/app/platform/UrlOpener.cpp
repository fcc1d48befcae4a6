#include "platform/UrlOpener.h"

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

void UrlOpener::open(const QUrl& url) {
    pool().start([url] {
        if (!QDesktopServices::openUrl(url)) qCWarning(lcOpener) << "the desktop did not open" << url.scheme() << "link";
    });
}

}  // namespace vt
