#pragma once

#include <QUrl>

namespace vt {

// The browser extension's store pages, fixed when the application is built
// (VT_EXTENSION_CHROME_URL / VT_EXTENSION_FIREFOX_URL); made once, on first use.
namespace ExtensionStores {

const QUrl& chrome();
const QUrl& firefox();

}  // namespace ExtensionStores

}  // namespace vt
