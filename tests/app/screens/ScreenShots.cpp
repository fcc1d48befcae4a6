/*
 * Draws widgets into images, saves them as PNG files and joins the saved pairs into one sheet.
 * renderBoth gets a new widget from its factory for each appearance and has grabSettled size, show
 * and grab it. contactSheet reads those files back by the same name and suffix, so renderBoth has
 * to run first for the names it is given. They meet only in the folder from screensDir.
 */
#include "app/screens/ScreenShots.h"

#include "theme/Appearance.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <memory>

namespace vt::test {

QString screensDir() {
    const QString dir = QStringLiteral(VT_BINARY_DIR "/screens");
    QDir().mkpath(dir);
    return dir;
}

QImage grabSettled(QWidget& widget, QSize size) {
    widget.resize(size);
    widget.show();
    // Handling one event can post others, such as a layout request after a resize, so a single
    // pass may leave the widget half laid out.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    return widget.grab().toImage();
}

void renderBoth(const QString& name, QSize size, const std::function<QWidget*()>& make) {
    auto& appearance = Appearance::instance();
    const Appearance::Scheme before = appearance.scheme();
    for (const auto scheme : {Appearance::Scheme::Light, Appearance::Scheme::Dark}) {
        // Set before make() runs, so that colours read while the widget is being built already fit
        // the scheme.
        appearance.setScheme(scheme);
        std::unique_ptr<QWidget> widget(make());
        if (!widget)
            continue;
        const QImage image = grabSettled(*widget, size);
        const QString suffix = scheme == Appearance::Scheme::Dark ? QStringLiteral("-dark.png")
                                                                  : QStringLiteral("-light.png");
        image.save(screensDir() + QLatin1Char('/') + name + suffix);
    }
    appearance.setScheme(before);
}

void contactSheet(const QStringList& names, const QString& sheet) {
    constexpr int gap = 6;
    QList<std::pair<QImage, QImage>> rows;
    int width = 0;
    int height = 0;
    for (const QString& name : names) {
        const QImage light(screensDir() + QLatin1Char('/') + name + QStringLiteral("-light.png"));
        const QImage dark(screensDir() + QLatin1Char('/') + name + QStringLiteral("-dark.png"));
        // A name lacking either shot gets no row and adds nothing to the sheet's size.
        if (light.isNull() || dark.isNull())
            continue;
        // The three gaps are the left edge, the middle and the right edge: two shots 400 wide need
        // 818.
        width = std::max(width, light.width() + dark.width() + 3 * gap);
        height += std::max(light.height(), dark.height()) + gap;
        rows.append({light, dark});
    }
    // Each row has counted the gap below it; the one added here is the top margin, where y starts.
    QImage out(width, height + gap, QImage::Format_ARGB32);
    out.fill(QColor(128, 128, 128));
    QPainter painter(&out);
    int y = gap;
    for (const auto& [light, dark] : rows) {
        painter.drawImage(gap, y, light);
        painter.drawImage(2 * gap + light.width(), y, dark);
        y += std::max(light.height(), dark.height()) + gap;
    }
    painter.end();
    out.save(screensDir() + QLatin1Char('/') + sheet + QStringLiteral(".png"));
}

} // namespace vt::test
