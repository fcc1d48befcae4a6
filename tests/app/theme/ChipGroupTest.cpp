// A row of chips in a group, between two fields, with an owner that holds
// the choice as the pages do: the row is one Tab stop on the checked chip
// (else the first usable one), the arrows move the choice past chips that
// cannot be used and stop at the ends, mirrored right to left, and a chip
// deleted from under the group leaves nothing behind.
#include "theme/Chip.h"
#include "theme/ChipGroup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vt {
namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

struct Row {
    explicit Row(int checked, Qt::LayoutDirection direction = Qt::LeftToRight) {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(direction);
        auto* column = new QVBoxLayout(window.get());
        before = new QLineEdit(window.get());
        column->addWidget(before);
        auto* line = new QHBoxLayout;
        column->addLayout(line);
        group = new ChipGroup(window.get());
        for (int i = 0; i < 4; ++i) {
            auto* chip = new Chip(QStringLiteral("Chip %1").arg(i), std::nullopt, i == checked, window.get());
            // The owner holds the choice; a click asks for it.
            chip->setAction([this, i] {
                ++clicks;
                choose(i);
            });
            line->addWidget(chip);
            chips.push_back(chip);
            group->add(chip);
        }
        after = new QLineEdit(window.get());
        column->addWidget(after);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void choose(int index) {
        for (int i = 0; i < static_cast<int>(chips.size()); ++i) chips[i]->setSelected(i == index);
    }
    // The chip that has the focus (-1: none of them).
    static int focused(const std::vector<Chip*>& chips) {
        for (int i = 0; i < static_cast<int>(chips.size()); ++i)
            if (chips[i]->hasFocus()) return i;
        return -1;
    }
    int checked() const {
        for (int i = 0; i < static_cast<int>(chips.size()); ++i)
            if (chips[i]->selected()) return i;
        return -1;
    }
    QWidget* press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        settle();
        return QApplication::focusWidget();
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* before;
    QLineEdit* after;
    ChipGroup* group;
    std::vector<Chip*> chips;
    int clicks = 0;
};

TEST(ChipGroupTest, theRowIsOneTabStopOnTheCheckedChipElseTheFirstUsable) {
    const struct {
        const char* name;
        int checked;
        std::vector<int> disabled;
        int stop;
    } cases[] = {
        {"the checked chip", 2, {}, 2},
        {"nothing checked", -1, {}, 0},
        {"nothing checked, the first disabled", -1, {0}, 1},
        {"the checked chip disabled (its change is saved)", 2, {0, 2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Row row(c.checked);
        for (int i : c.disabled) row.chips[static_cast<std::size_t>(i)]->setEnabled(false);
        row.before->setFocus(Qt::TabFocusReason);
        settle();
        row.press(Qt::Key_Tab);
        EXPECT_EQ(Row::focused(row.chips), c.stop) << "Tab from before the row";
        EXPECT_EQ(row.press(Qt::Key_Tab), row.after) << "one Tab leaves the row";
        row.press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(Row::focused(row.chips), c.stop) << "Shift+Tab comes back";
        EXPECT_EQ(row.clicks, 0) << "Tab chooses nothing";
    }
}

TEST(ChipGroupTest, arrowsMoveTheChoicePastUnusableChipsAndStopAtTheEnds) {
    const struct {
        const char* name;
        Qt::LayoutDirection direction;
        int from;
        Qt::Key key;
        int to;
        int clicks;
    } cases[] = {
        {"Right", Qt::LeftToRight, 0, Qt::Key_Right, 1, 1},
        {"Down", Qt::LeftToRight, 0, Qt::Key_Down, 1, 1},
        {"Left", Qt::LeftToRight, 1, Qt::Key_Left, 0, 1},
        {"Up", Qt::LeftToRight, 1, Qt::Key_Up, 0, 1},
        {"Right past a disabled chip", Qt::LeftToRight, 1, Qt::Key_Right, 3, 1},
        {"Left past a disabled chip", Qt::LeftToRight, 3, Qt::Key_Left, 1, 1},
        {"Left at the start", Qt::LeftToRight, 0, Qt::Key_Left, 0, 0},
        {"Right at the end", Qt::LeftToRight, 3, Qt::Key_Right, 3, 0},
        {"Down at the end", Qt::LeftToRight, 3, Qt::Key_Down, 3, 0},
        {"Right, right to left", Qt::RightToLeft, 1, Qt::Key_Right, 0, 1},
        {"Left, right to left", Qt::RightToLeft, 0, Qt::Key_Left, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Row row(c.from, c.direction);
        row.chips[2]->setEnabled(false);
        row.chips[static_cast<std::size_t>(c.from)]->setFocus(Qt::TabFocusReason);
        settle();
        row.press(c.key);
        EXPECT_EQ(Row::focused(row.chips), c.to);
        EXPECT_EQ(row.checked(), c.to) << "the choice follows the focus";
        EXPECT_EQ(row.clicks, c.clicks) << "a move is one click, as a click would be";
        // The next Tab stop is the new choice.
        row.before->setFocus(Qt::TabFocusReason);
        settle();
        row.press(Qt::Key_Tab);
        EXPECT_EQ(Row::focused(row.chips), c.to);
    }
}

TEST(ChipGroupTest, aChipDeletedOrForgottenLeavesTheRowUsable) {
    Row row(1);
    delete row.chips[1];
    row.chips.erase(row.chips.begin() + 1);
    row.before->setFocus(Qt::TabFocusReason);
    settle();
    row.press(Qt::Key_Tab);
    EXPECT_EQ(Row::focused(row.chips), 0) << "with the checked chip gone, the first takes Tab";
    row.press(Qt::Key_Right);
    EXPECT_EQ(Row::focused(row.chips), 1);

    // Forgotten (a row about to be rebuilt): the keys are the chip's own again.
    row.group->clear();
    const int clicks = row.clicks;
    row.press(Qt::Key_Right);
    EXPECT_EQ(row.clicks, clicks);
}

}  // namespace
}  // namespace vt
