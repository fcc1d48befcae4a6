#pragma once

#include <QWidget>

class QHBoxLayout;
class QVariantAnimation;

namespace vt {

class AppModel;
class AppCommands;
class PageArea;
class Sidebar;
class SidebarCompactSetting;

// The signed-in content of the main window: the sidebar (full or compact, as
// the stored setting says), a hairline, and the page area.
class MainView final : public QWidget {
    Q_OBJECT
public:
    MainView(AppModel& model, AppCommands* commands, SidebarCompactSetting& compact, QWidget* parent = nullptr);

    Sidebar* sidebar() const { return sidebar_; }
    PageArea* pageArea() const { return pageArea_; }

private:
    void rebuildSidebar(bool compact);

    AppModel& model_;
    AppCommands* commands_;
    QHBoxLayout* row_;
    Sidebar* sidebar_ = nullptr;
    PageArea* pageArea_;
    QVariantAnimation* widthAnimation_;
};

}  // namespace vt
