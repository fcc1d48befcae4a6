# Libraries from Debian packages (installed by scripts/setup).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(simdjson REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
if(VT_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
# The application: Qt Widgets painted by our own design system, QCoro for
# coroutines on the GUI thread.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Concurrent DBus Network Svg)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core DBus Network)
