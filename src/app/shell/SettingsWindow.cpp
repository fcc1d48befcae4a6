#include "shell/SettingsWindow.h"

#include "theme/Brand.h"
#include "theme/BrandLabel.h"

#include <QVBoxLayout>

namespace vt {

SettingsWindow::SettingsWindow(AppModel& model, AppCommands& commands, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), commands_(commands) {
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new BrandLabel(QStringLiteral("Settings are on their way."), 13, QFont::Normal, Brand::mutedText,
                                     this),
                      0, Qt::AlignCenter);
    resize(520, 360);
}

}  // namespace vt
