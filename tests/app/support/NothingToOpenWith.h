#pragma once

#include "support/TempDir.h"

#include <QByteArray>
#include <QtGlobal>

namespace vt::test {

// For as long as it lives, the desktop has nothing to open web addresses
// with: no xdg-open on the path and no browser named in the environment
// (and the offscreen platform opens nothing by itself).
class NothingToOpenWith final {
public:
    NothingToOpenWith()
        : path_(qgetenv("PATH")), browser_(qgetenv("BROWSER")), defaultBrowser_(qgetenv("DEFAULT_BROWSER")) {
        qputenv("PATH", QByteArray::fromStdString(empty_.path().string()));
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    ~NothingToOpenWith() {
        qputenv("PATH", path_);
        if (!browser_.isEmpty()) qputenv("BROWSER", browser_);
        if (!defaultBrowser_.isEmpty()) qputenv("DEFAULT_BROWSER", defaultBrowser_);
    }
    NothingToOpenWith(const NothingToOpenWith&) = delete;
    NothingToOpenWith& operator=(const NothingToOpenWith&) = delete;

private:
    TempDir empty_;
    QByteArray path_;
    QByteArray browser_;
    QByteArray defaultBrowser_;
};

}  // namespace vt::test
