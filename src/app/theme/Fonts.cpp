/*
 * Registers the two font families with Qt once per process and builds each QFont from a logical
 * pixel size. load() needs a running QGuiApplication and looks beside the executable before it
 * turns to the system folders. The font builders don't check whether loading worked: they ask for
 * a family by name, so before load() Qt may substitute another one.
 */
#include "theme/Fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

namespace vt {

namespace {
// Where the fonts came from is told only when asked for (QT_LOGGING_RULES="vt.fonts.debug=true").
Q_LOGGING_CATEGORY(lcFonts, "vt.fonts", QtInfoMsg)

// A release carries the fonts in its bundle (share/fonts beside bin/, as
// packaging/bundle.py places them); a build from a checkout uses Debian's.
constexpr auto bundledInterDir = "/../share/fonts/inter";
constexpr auto bundledIconFile = "/../share/fonts/material-icons/MaterialIcons-Regular.ttf";
constexpr auto interDir = "/usr/share/fonts/opentype/inter";
constexpr auto iconFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// Set only when both families were registered, so a load() that failed in part runs again in full
// on the next call.
bool fontsLoaded = false;

// Qt turns points back into pixels with this same resolution. Without a screen the usual 96 stands
// in, which keeps the conversion free of a division by zero.
qreal logicalDpi() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96.0;
}

// True as soon as one face registers. A missing folder gives an empty list and so false, which
// sends load() on to its next location.
bool addInter(const QString& folder) {
    bool added = false;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("Inter-*.otf")}, QDir::Files)) {
        // addApplicationFont returns -1 for a file it can't use.
        if (QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0)
            added = true;
    }
    if (added)
        qCDebug(lcFonts) << "Inter from" << dir.canonicalPath();
    return added;
}

bool addIcons(const QString& file) {
    const bool added = QFileInfo::exists(file) && QFontDatabase::addApplicationFont(file) >= 0;
    if (added)
        qCDebug(lcFonts) << "Material Icons from" << QFileInfo(file).canonicalFilePath();
    return added;
}
} // namespace

bool Fonts::load() {
    if (fontsLoaded)
        return true;
    const QString bundle = QCoreApplication::applicationDirPath();
    // The short circuit keeps the system copy from being registered beside the bundled one.
    const bool inter = addInter(bundle + QLatin1String(bundledInterDir)) || addInter(QString::fromLatin1(interDir));
    const bool icons =
        addIcons(bundle + QLatin1String(bundledIconFile)) || addIcons(QString::fromLatin1(iconFile));
    if (!inter)
        qCWarning(lcFonts) << "Inter not found in" << interDir;
    if (!icons)
        qCWarning(lcFonts) << "Material Icons not found at" << iconFile;
    // Done even when the icons are missing, so text still gets its font although load() returns
    // false.
    if (inter)
        QGuiApplication::setFont(font(13));
    fontsLoaded = inter && icons;
    return fontsLoaded;
}

bool Fonts::loaded() {
    return fontsLoaded;
}

// At 96 dpi, 13 px gives 13 * 72 / 96 = 9.75 points.
qreal Fonts::pointSize(qreal px) {
    return px * 72.0 / logicalDpi();
}

QFont Fonts::font(qreal px, int weight) {
    QFont f(family);
    f.setPointSizeF(pointSize(px));
    f.setWeight(QFont::Weight(weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont Fonts::font(qreal px, int weight, qreal tracking) {
    QFont f = font(px, weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

QFont Fonts::headline(qreal px) {
    return font(px, heavy, -0.3);
}

QFont Fonts::icons(qreal px) {
    QFont f(iconFamily);
    f.setPointSizeF(pointSize(px));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace vt
