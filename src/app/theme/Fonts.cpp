#include "theme/Fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcFonts, "vt.fonts")

constexpr auto interDir = "/usr/share/fonts/opentype/inter";
constexpr auto iconFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

bool fontsLoaded = false;

qreal logicalDpi() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96.0;
}
} // namespace

bool Fonts::load() {
    if (fontsLoaded)
        return true;
    bool inter = false;
    const QDir dir(QString::fromLatin1(interDir));
    for (const QString& name : dir.entryList({QStringLiteral("Inter-*.otf")}, QDir::Files)) {
        if (QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0)
            inter = true;
    }
    const bool icons = QFontDatabase::addApplicationFont(QString::fromLatin1(iconFile)) >= 0;
    if (!inter)
        qCWarning(lcFonts) << "Inter not found in" << interDir;
    if (!icons)
        qCWarning(lcFonts) << "Material Icons not found at" << iconFile;
    if (inter)
        QGuiApplication::setFont(font(13));
    fontsLoaded = inter && icons;
    return fontsLoaded;
}

bool Fonts::loaded() {
    return fontsLoaded;
}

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
