#pragma once

#include "model/SidebarItem.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class QVariantAnimation;

namespace vt {

class AppModel;
class DemoBanner;
class ToastView;

// The detail column of the main window: the page of model.section, built
// anew every time the section changes (a page's own view state lasts only
// while it is shown), the demo banner under it and the toast floating over
// its foot.
class PageArea final : public QWidget {
    Q_OBJECT
public:
    explicit PageArea(AppModel& model, QWidget* parent = nullptr);

    QWidget* page() const { return page_; }
    SidebarItem pageSection() const { return pageSection_; }
    ToastView* toastView() const { return toast_; }
    DemoBanner* demoBanner() const { return banner_; }

    // The page widget for a section.
    static QWidget* makePage(SidebarItem section, AppModel& model, QWidget* parent);
    // Distance of the toast from the foot of the column.
    int toastBottomPadding() const;
    // The Go command's last step, also for the page shown already: while no
    // control of the window has the focus (as at launch), the page's first
    // control takes it.
    void enterIfUnplaced();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showSection();
    // Takes a page that was replaced out of view and deletes it later.
    void retire(QWidget* old);
    void presentToast();
    void placeToast();
    void slideToast(bool in);

    AppModel& model_;
    QVBoxLayout* pageSlot_;
    QPointer<QWidget> page_;
    SidebarItem pageSection_ = SidebarItem::dashboard;
    DemoBanner* banner_ = nullptr;
    ToastView* toast_;
    QVariantAnimation* slide_;
    double hidden_ = 1.0;  // 0: in place, 1: below the column's foot
};

}  // namespace vt
