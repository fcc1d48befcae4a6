#pragma once

#include "theme/Brand.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace vt::test {

// A page over the window's paper, as the shell shows it, for pages that
// leave their background to the window.
class OnPaper : public QWidget {
public:
    explicit OnPaper(QWidget* page) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Brand::paper.color());
    }
};

}  // namespace vt::test
