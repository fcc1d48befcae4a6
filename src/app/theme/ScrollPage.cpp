#include "theme/ScrollPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

ScrollPage::ScrollPage(int maxWidth, int spacing, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Tab goes to the controls in the page, never to the scroll area itself,
    // which has no look of its own to show the focus.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    columnWidget_ = new QWidget(canvas);
    columnWidget_->setMaximumWidth(maxWidth);
    columnWidget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column_ = new QVBoxLayout(columnWidget_);
    column_->setContentsMargins(inset, inset, inset, inset);
    column_->setSpacing(spacing);
    column_->setAlignment(Qt::AlignTop);
    centring->addStretch(0);
    centring->addWidget(columnWidget_, 1);
    centring->addStretch(0);
    setWidget(canvas);
}

}  // namespace vt
