#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vt::test {

// The folder screenshots are written to (<build>/screens), created on demand.
QString screensDir();

// Renders a widget in the light and then the dark appearance: for each, sets
// the appearance, calls make(), resizes the widget to size, shows it
// offscreen, lets pending events run, grabs it into
// <screensDir>/<name>-light.png and -dark.png and deletes it.
void renderBoth(const QString& name, QSize size, const std::function<QWidget*()>& make);

// Shows the widget offscreen at size, lets pending events run and returns
// the grabbed image (the widget is left alive).
QImage grabSettled(QWidget& widget, QSize size);

// Writes one review image with the light and dark shots of each name side
// by side, one name per row, into <screensDir>/<sheet>.png.
void contactSheet(const QStringList& names, const QString& sheet);

} // namespace vt::test
