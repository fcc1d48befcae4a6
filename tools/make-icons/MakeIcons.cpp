// Writes the application icon of every hicolor size, drawn from the same
// geometry as the icon the running application sets, and the tray
// template, into the given folder:
//   <folder>/hicolor/<n>x<n>/apps/vellumtide.png
//   <folder>/tray/vellumtide-tray.png, vellumtide-tray@2x.png
#include "theme/BrandImage.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cstdio>

namespace {
bool save(const QImage& image, const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QImageWriter writer(path, "png");
    if (writer.write(image))
        return true;
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icons <output folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString path =
            QStringLiteral("%1/hicolor/%2x%2/apps/vellumtide.png").arg(root).arg(size);
        ok = save(vt::BrandImage::appIcon(size), path) && ok;
    }
    QImage tray = vt::BrandImage::menuBar(1);
    tray.setDevicePixelRatio(1);
    ok = save(tray, root + QStringLiteral("/tray/vellumtide-tray.png")) && ok;
    QImage tray2x = vt::BrandImage::menuBar(2);
    tray2x.setDevicePixelRatio(1);
    ok = save(tray2x, root + QStringLiteral("/tray/vellumtide-tray@2x.png")) && ok;
    return ok ? 0 : 1;
}
