// The scrolling page column: capped and centred on wide windows, filling
// narrow ones, inset on every side, scrolling only up and down.
#include "theme/ScrollPage.h"

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vt {
namespace {

// The expected column is the smaller of cap and window: a cap of 916 in a 1400 window leaves 484
// to share between the sides, while a cap of 940 in a 600 window gives 600 and leaves nothing.
struct WidthCase {
    int maxWidth;
    int windowWidth;
    int columnWidth;  // what the column gets
};

class ScrollPageWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ScrollPageWidths, CapsAndCentresTheColumn) {
    const WidthCase c = GetParam();
    ScrollPage page(c.maxWidth, 10);
    auto* block = new QWidget;
    block->setMinimumHeight(40);
    page.column()->addWidget(block);
    page.column()->addStretch(1);
    page.resize(c.windowWidth, 400);
    page.show();
    // The layout settles through posted events, so the geometry read below is final only after
    // they have run.
    QApplication::processEvents();

    const QWidget* column = page.columnWidget();
    EXPECT_EQ(column->width(), c.columnWidth);
    const int left = column->mapTo(page.viewport(), QPoint(0, 0)).x();
    const int right = page.viewport()->width() - (left + column->width());
    // An odd remainder puts one pixel more on one side, so a difference of 1 still counts as
    // centred.
    EXPECT_LE(std::abs(left - right), 1) << "centred";
    EXPECT_EQ(block->geometry().topLeft(), QPoint(ScrollPage::inset, ScrollPage::inset));
    EXPECT_EQ(block->width(), c.columnWidth - 2 * ScrollPage::inset);
}

INSTANTIATE_TEST_SUITE_P(Widths, ScrollPageWidths,
                         ::testing::Values(WidthCase{916, 1400, 916}, WidthCase{860, 1000, 860},
                                           WidthCase{940, 600, 600}));

TEST(ScrollPageTest, TallContentScrollsOnlyVertically) {
    ScrollPage page(860, 10);
    auto* tall = new QWidget;
    tall->setMinimumHeight(3000);
    page.column()->addWidget(tall);
    page.resize(700, 500);
    page.show();
    QApplication::processEvents();
    QApplication::processEvents();

    // The window is narrower than the cap of 860, so the column has to follow the viewport, even
    // with a vertical bar beside it, for no sideways scrolling to be needed.
    EXPECT_GT(page.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(page.horizontalScrollBar()->isVisible());
}

}  // namespace
}  // namespace vt
