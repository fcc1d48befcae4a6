// Behaviour of the small controls and the page furniture.
#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/BrandMark.h"
#include "theme/Card.h"
#include "theme/Chip.h"
#include "theme/ElidedLabel.h"
#include "theme/EmptyState.h"
#include "theme/ErrorNotice.h"
#include "theme/Eyebrow.h"
#include "theme/HoverRow.h"
#include "theme/LabeledLine.h"
#include "theme/LinkButton.h"
#include "theme/PageHeader.h"
#include "theme/PayoutBar.h"
#include "theme/Placeholder.h"
#include "theme/PlaceholderRows.h"
#include "theme/PlatformLogo.h"
#include "theme/PlatformTile.h"
#include "theme/ReduceMotion.h"
#include "theme/SettingsDivider.h"
#include "theme/Spinner.h"
#include "theme/SwitchToggle.h"
#include "theme/SymbolIcon.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <QCoroSignal>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace vt {
namespace {

// Drives the small theme widgets with synthetic input and reads back their geometry, state, drawn
// colours and accessible interface. A test builds a widget, gives it a size, shows it, sends
// clicks, keys or events, and checks the result. settle() turns the event loop three times so that
// posted layout work and resumed coroutines can finish before a check reads their effect. Reduced
// motion and the link opener are shared by the whole process: the tests that change them set them
// again at the end, and the button test refuses to run unless reduced motion is on.
void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Qt owns the interface it returns, so callers must not delete it.
QAccessibleInterface* accessible(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
}

TEST(PayoutBarValue, clampsAndTruncatesThePercent) {
    struct Case {
        double fraction;
        double clamped;
        const char* value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN counts as a full bar and minus infinity as an empty one. The percent is cut, not
    // rounded, so 0.999 reads as 99 and a bar just short of its goal doesn't claim 100.
    for (const Case& c : {Case{-0.2, 0, "0 percent"}, Case{0, 0, "0 percent"}, Case{0.5, 0.5, "50 percent"},
                          Case{0.999, 0.999, "99 percent"}, Case{1, 1, "100 percent"}, Case{1.7, 1, "100 percent"},
                          Case{nan, 1, "100 percent"}, Case{-std::numeric_limits<double>::infinity(), 0, "0 percent"}}) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(PayoutBar::clamped(c.fraction), c.clamped);
        EXPECT_EQ(PayoutBar::valueText(c.fraction), c.value);
    }
}

TEST(PayoutBarWidget, isOneAccessibleElementWithTheFixedLabel) {
    PayoutBar bar(0.25, 6);
    bar.resize(200, 6);
    // A quarter of 200 pixels is 50. The NaN below fills all 200, as in the table of clamped
    // values, and a bar without width has no fill at all.
    EXPECT_DOUBLE_EQ(bar.fillWidth(), 50);
    bar.setFraction(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(bar.fillWidth(), 200);
    bar.resize(0, 6);
    EXPECT_DOUBLE_EQ(bar.fillWidth(), 0);

    bar.setFraction(0.999);
    QAccessibleInterface* a = accessible(&bar);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::ProgressBar);
    EXPECT_EQ(a->text(QAccessible::Name), "Progress to your next payout");
    EXPECT_EQ(a->text(QAccessible::Value), "99 percent");
    // The bar has no accessible children, so a screen reader meets one element with a name and a
    // value.
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(bar.height(), 6);
}

// Screen readers on Linux read a progress bar's number as a percentage of
// its range: the number is the truncated percent, from 0 to 100.
TEST(PayoutBarWidget, offersItsPercentAsANumberInARange) {
    struct Case {
        double fraction;
        double current;
    };
    PayoutBar bar(0.5, 6);
    for (const Case& c : {Case{0.5, 50}, Case{0.999, 99}, Case{-0.2, 0}, Case{1.7, 100},
                          Case{std::numeric_limits<double>::quiet_NaN(), 100}, Case{0.4, 40}}) {
        SCOPED_TRACE(c.fraction);
        bar.setFraction(c.fraction);
        QAccessibleValueInterface* value = accessible(&bar)->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), c.current);
        EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0);
        EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 100);
        // The number and the spoken text must agree, so both are compared for the same fraction.
        EXPECT_EQ(accessible(&bar)->text(QAccessible::Value), PayoutBar::valueText(c.fraction));
        // An assistive client may try to write a value; the attempt must leave the progress as it
        // was.
        value->setCurrentValue(7);
        EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), c.current) << "read only";
    }
}

// A waiting chip keeps the focus a disabled one would hand on, and nothing
// presses it meanwhile: not the pointer, Space, Return or a screen reader.
TEST(ChipWaiting, keepsTheFocusButCannotBePressed) {
    QWidget window;
    auto* chip = new Chip(QStringLiteral("$50"), std::nullopt, false, &window);
    auto* after = new Chip(QStringLiteral("$100"), std::nullopt, false, &window);
    // No layout places the two chips, so the second is moved clear of the first.
    after->move(0, 40);
    int actions = 0;
    chip->setAction([&] { ++actions; });
    window.show();
    // A widget reports focus only in the active window, so the window is activated before the chip
    // is given the focus.
    QApplication::setActiveWindow(&window);
    chip->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(chip->hasFocus());

    chip->setWaiting(true);
    EXPECT_TRUE(chip->hasFocus());
    QTest::keyClick(chip, Qt::Key_Space);
    QTest::keyClick(chip, Qt::Key_Return);
    QTest::mouseClick(chip, Qt::LeftButton);
    QAccessibleInterface* a = accessible(chip);
    EXPECT_TRUE(a->state().disabled);
    EXPECT_TRUE(a->actionInterface()->actionNames().isEmpty());
    // The press is tried although the chip lists no actions, because a client can call it without
    // asking for the list first.
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(chip->hasFocus());
    // Both pictures are taken while the chip has the focus, so a focus ring cannot be what makes
    // them differ.
    const QImage waiting = chip->grab().toImage();

    chip->setWaiting(false);
    EXPECT_NE(chip->grab().toImage(), waiting) << "it draws as disabled while waiting";
    EXPECT_FALSE(a->state().disabled);
    QTest::keyClick(chip, Qt::Key_Space);
    EXPECT_EQ(actions, 1);
    QTest::keyClick(chip, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus()) << "Tab moves on as ever";
}

TEST(EyebrowText, isUpperCasedByTheUnicodeDefaultMapping) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The result can be longer than the input: the six letters of "straße" become seven. The small
    // i must become a plain I, which a Turkish locale's mapping would not give. Both sides are
    // decoded as UTF-8 because the literals hold characters outside ASCII.
    for (const Case& c : {Case{"Balance", "BALANCE"}, Case{"Top 10% · 2025!", "TOP 10% · 2025!"},
                          Case{"straße", "STRASSE"}, Case{"istanbul", "ISTANBUL"}, Case{"", ""}}) {
        EXPECT_EQ(Eyebrow::upperCased(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
    Eyebrow eyebrow("Balance");
    EXPECT_EQ(eyebrow.text(), "BALANCE");
}

TEST(ChipBehaviour, aClickRunsTheActionAndLeavesSelectionToTheOwner) {
    int runs = 0;
    Chip chip("Paid", 3, false);
    chip.setAction([&runs] { ++runs; });
    chip.resize(chip.sizeHint());
    chip.show();
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // The action here doesn't touch the selection, so a chip that toggled itself would fail this
    // check, and the one after the second click as well.
    EXPECT_FALSE(chip.selected());
    chip.setSelected(true);
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_TRUE(chip.selected());
    EXPECT_EQ(runs, 2);
}

TEST(ChipBehaviour, sizeDependsOnTextNotOnSelectionAndZeroCountShows) {
    Chip plain("Paid", 0, false);
    Chip selected("Paid", 0, true);
    Chip noCount("Paid");
    EXPECT_EQ(plain.sizeHint(), selected.sizeHint());
    // A count of zero still takes up room; only a chip built without a count is narrower. Equal
    // hints for the selected and the plain chip keep a row from shifting when the choice moves.
    EXPECT_GT(plain.sizeHint().width(), noCount.sizeHint().width());
    EXPECT_EQ(plain.minimumSizeHint(), plain.sizeHint());
    const auto* a = accessible(&selected);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->state().selected);
}

TEST(BrandButtonLook, opacityFollowsEnabledAndPressedStates) {
    // Opacity and scale are read straight after each event, with no wait for an animation, so
    // reduced motion has to be on.
    ASSERT_TRUE(ReduceMotion::isOn());
    BrandButton button("Upload", BrandButton::Kind::Primary);
    button.resize(button.sizeHint());
    button.show();
    EXPECT_DOUBLE_EQ(button.currentOpacity(), 1.0);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(button.currentOpacity(), BrandButton::pressedOpacity);
    EXPECT_DOUBLE_EQ(button.currentScale(), BrandButton::pressedScale);
    // Disabling in the middle of a press must drop the pressed look at once: the scale returns to
    // 1 and the disabled opacity takes over. The release that arrives afterwards must not change
    // it.
    button.setEnabled(false);
    EXPECT_DOUBLE_EQ(button.currentOpacity(), 0.45);
    EXPECT_DOUBLE_EQ(button.currentScale(), 1.0);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(button.currentOpacity(), 0.45);
    button.setEnabled(true);
    EXPECT_DOUBLE_EQ(button.currentOpacity(), 1.0);
}

TEST(BrandButtonLook, aLongLabelIsNeverSqueezed) {
    QWidget box;
    auto* layout = new QVBoxLayout(&box);
    auto* button = new BrandButton("A very long label that wants more room than it gets", BrandButton::Kind::Secondary);
    layout->addWidget(button);
    // The box asks for far less width than the label needs, and the button must keep its full hint
    // all the same.
    box.resize(60, 60);
    box.show();
    settle();
    EXPECT_EQ(button->width(), button->sizeHint().width());
    EXPECT_GT(button->width(), 200);
}

TEST(CardLayout, highlightingDoesNotChangeTheSize) {
    Card plain(new BrandLabel("Content", 13, QFont::Normal, Brand::ink), 12, false);
    Card highlighted(new BrandLabel("Content", 13, QFont::Normal, Brand::ink), 12, true);
    EXPECT_EQ(plain.sizeHint(), highlighted.sizeHint());
    Card flush(new BrandLabel("Content", 13, QFont::Normal, Brand::ink), 0);
    // Padding of 12 on both sides adds 2 × 12 = 24 to the width and to the height, compared with
    // the card that has none.
    EXPECT_EQ(plain.sizeHint() - flush.sizeHint(), QSize(24, 24));
}

// Lets a test decide when an awaited retry finishes.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

TEST(ErrorNoticeRetry, showsTryingWhileRunningAndRestoresWhateverTheOutcome) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "retry throws" : "retry succeeds");
        Gate gate;
        int calls = 0;
        // The retry suspends on the gate, so the notice stays in its running state until the test
        // emits opened(). That leaves time to check the button and to click it again.
        ErrorNotice notice("Could not load.", ErrorNotice::tryAgain, [&]() -> QCoro::Task<> {
            ++calls;
            co_await qCoro(&gate, &Gate::opened);
            // The exception is thrown after the suspension, so it reaches the notice through the
            // awaited task and not through the click that started it.
            if (fails)
                throw std::runtime_error("still offline");
        });
        notice.show();
        QTest::mouseClick(notice.retryButton(), Qt::LeftButton);
        EXPECT_TRUE(notice.retrying());
        // Waiting, not disabled: it keeps a keyboard focus.
        EXPECT_TRUE(notice.retryButton()->waiting());
        EXPECT_EQ(notice.retryButton()->text(), "Trying…");
        EXPECT_TRUE(notice.retryButton()->busy());
        QTest::mouseClick(notice.retryButton(), Qt::LeftButton);  // waiting: no second run
        emit gate.opened();
        // Gives the resumed retry its turns of the event loop before the restored state is read.
        settle();
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(notice.retrying());
        EXPECT_TRUE(notice.retryButton()->isEnabled());
        EXPECT_FALSE(notice.retryButton()->waiting());
        EXPECT_EQ(notice.retryButton()->text(), "Try again");
    }
}

TEST(ErrorNoticeRetry, aNoticeDestroyedDuringTheRetryIsLeftAlone) {
    Gate gate;
    bool finished = false;
    auto notice = std::make_unique<ErrorNotice>("Could not load.", ErrorNotice::tryAgain, [&]() -> QCoro::Task<> {
        co_await qCoro(&gate, &Gate::opened);
        finished = true;
    });
    notice->show();
    QTest::mouseClick(notice->retryButton(), Qt::LeftButton);
    // The retry is still suspended when its notice goes. It must run to its end without touching
    // the notice; the gate and the flag belong to the test, so they are still there when it
    // resumes.
    notice.reset();
    emit gate.opened();
    settle();
    EXPECT_TRUE(finished);
}

TEST(MotionSwitch, skeletonsAndSpinnersMoveOnlyWhenReduceMotionIsOff) {
    auto& motion = ReduceMotion::instance();
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "full motion");
        motion.setOn(reduce);
        Placeholder block(std::nullopt, 12);
        Spinner spinner(16);
        block.show();
        spinner.show();
        EXPECT_EQ(block.isPulsing(), !reduce);
        EXPECT_EQ(spinner.isTurning(), !reduce);
        // Full opacity is where the pulse starts and also where a block rests without motion, so
        // both rounds expect the same value.
        EXPECT_DOUBLE_EQ(block.currentOpacity(), 1.0);
        block.hide();
        spinner.hide();
        // Hiding a widget must stop its animation. Only the round with full motion really tests
        // this, since in the other nothing was moving.
        EXPECT_FALSE(block.isPulsing());
        EXPECT_FALSE(spinner.isTurning());
    }
    // The switch is shared by the whole process, and other tests read animated values at once, so
    // reduced motion goes back on.
    motion.setOn(true);
}

TEST(PlaceholderRowsList, buildsRowsAndDividersAndReadsAsLoading) {
    struct Case {
        int count;
        int dividers;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{3, 2}}) {
        PlaceholderRows rows(c.count);
        // Dividers stand only between rows, so three rows have two and a single row has none. Each
        // row is made of four placeholder blocks, which gives twelve for three rows.
        EXPECT_EQ(rows.findChildren<SettingsDivider*>().size(), c.dividers) << c.count;
        EXPECT_EQ(rows.findChildren<Placeholder*>().size(), 4 * c.count) << c.count;
        QAccessibleInterface* a = accessible(&rows);
        EXPECT_EQ(a->text(QAccessible::Name), "Loading");
        // The blocks exist as child widgets but are not offered to screen readers, which hear one
        // "Loading" for the whole list.
        EXPECT_EQ(a->childCount(), 0);
    }
}

TEST(PageHeaderLayout, subtitleAndActionsFollowTheStackedFlag) {
    for (const bool stacked : {false, true}) {
        SCOPED_TRACE(stacked ? "stacked" : "side by side");
        PageHeader header("Sessions", {}, stacked);
        auto* action = new BrandButton("Upload", BrandButton::Kind::Primary);
        header.addAction(action);
        header.resize(600, header.sizeHint().height());
        header.show();
        settle();
        // An empty subtitle hides its label.
        EXPECT_FALSE(header.subtitleLabel()->isVisible());
        const QRect title = header.titleLabel()->geometry();
        const QRect button = action->geometry();
        if (stacked) {
            EXPECT_GE(button.top(), title.bottom());
            EXPECT_EQ(button.left(), title.left());
        } else {
            EXPECT_GE(button.left(), title.left() + header.titleLabel()->sizeHint().width() + 12);
            // QRect::right() is left + width - 1, so an item flush with the edge of a 600 pixel
            // header has its right at 599.
            EXPECT_EQ(button.right(), header.width() - 1);
            // The button starts above the title's bottom edge, so the two share a line; the
            // stacked case demands the opposite.
            EXPECT_LT(button.top(), title.bottom());
        }
    }
}

TEST(PageHeaderLayout, aLongSubtitleWrapsInsteadOfBeingCut) {
    PageHeader header("Sessions", QString("A long subtitle ").repeated(20));
    header.resize(320, 10);
    header.show();
    settle();
    // The wrapped height is known only for a given width, so the header is laid out at 320 pixels
    // first and then given the height it asks for. heightForWidth() is negative for a widget whose
    // height doesn't depend on its width, hence the fallback to the size hint.
    header.resize(320, header.heightForWidth(320) > 0 ? header.heightForWidth(320) : header.sizeHint().height());
    settle();
    EXPECT_TRUE(header.subtitleLabel()->wordWrap());
    // More than two lines of height shows that the text really wrapped, beyond the flag being set.
    EXPECT_GT(header.subtitleLabel()->height(), 2 * QFontMetrics(header.subtitleLabel()->font()).height());
}

TEST(LabeledLineLayout, shortLabelsShareAColumnAndLongOnesPushTheValue) {
    LabeledLine shortLine("Size", "1.2 MB");
    LabeledLine longLine("A label longer than the column", "value");
    for (LabeledLine* line : {&shortLine, &longLine}) {
        line->resize(500, 30);
        line->show();
    }
    settle();
    EXPECT_EQ(shortLine.labelLabel()->width(), LabeledLine::labelMinWidth);
    // The value starts 10 pixels after the label. A short label is widened to the shared minimum
    // so that values line up, while a long one grows and pushes its own value to the right.
    EXPECT_EQ(shortLine.valueLabel()->x(), LabeledLine::labelMinWidth + 10);
    EXPECT_GT(longLine.labelLabel()->width(), LabeledLine::labelMinWidth);
    EXPECT_EQ(longLine.valueLabel()->x(), longLine.labelLabel()->width() + 10);
    EXPECT_TRUE(shortLine.valueLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(HoverRowLook, selectionWinsOverHover) {
    HoverRow row;
    row.resize(200, 40);
    row.show();
    // The enter and leave events are sent by hand, so the result doesn't depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.hovering());
    EXPECT_EQ(row.background(), Brand::muted.color(0.6));
    row.setSelected(true);
    EXPECT_EQ(row.background(), Brand::yellowSoft.color());
    QEvent leave(QEvent::Leave);
    // The pointer leaves while the row is selected. The row must note it even though selection
    // hides the hover colour, or the hover would show again once the selection is cleared.
    QApplication::sendEvent(&row, &leave);
    row.setSelected(false);
    EXPECT_EQ(row.background().alpha(), 0);
}

TEST(ElidedLabelText, leavesOutTheMiddleOnlyWhenNarrow) {
    const QString path = "~/.codex/sessions/2025/01/14/rollout-2025-01-14T10-11-12.jsonl";
    ElidedLabel label(path);
    // At its full hint width the label shows the whole path and needs no tooltip; at 150 pixels
    // the tooltip carries what was cut.
    label.resize(label.sizeHint());
    label.show();
    EXPECT_EQ(label.shownText(), path);
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.resize(150, label.sizeHint().height());
    const QString shown = label.shownText();
    // U+2026 is the ellipsis. Start and end both survive around it, so the folder root and the
    // file type stay readable.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith("~/"));
    EXPECT_TRUE(shown.endsWith(".jsonl"));
    EXPECT_EQ(label.toolTip(), path);
    // Screen readers get the full path, however little of it is drawn.
    EXPECT_EQ(label.accessibleName(), path);
}

TEST(LinkButtonSafety, opensOnlyWebAddressesWithAHost) {
    struct Case {
        const char* url;
        bool openable;
    };
    QList<QUrl> opened;
    // The opener is shared by all links, and replacing it keeps the clicks from starting a
    // browser.
    LinkButton::setOpener([&opened](const QUrl& url) { opened << url; });
    for (const Case& c : {Case{"https://example.com/store", true}, Case{"HTTP://EXAMPLE.COM", true},
                          Case{"https://", false}, Case{"javascript:alert(1)", false}, Case{"file:///etc/passwd", false},
                          Case{"vellumtide://callback", false}, Case{"", false}, Case{"example.com", false}}) {
        SCOPED_TRACE(c.url);
        opened.clear();
        LinkButton link("Store", QUrl(c.url));
        link.resize(link.sizeHint());
        link.show();
        QTest::mouseClick(&link, Qt::LeftButton);
        EXPECT_EQ(LinkButton::isOpenable(QUrl(c.url)), c.openable);
        EXPECT_EQ(opened.size(), c.openable ? 1 : 0);
    }
    // The test's opener refers to the local list, so it must be taken out before that list is
    // destroyed.
    LinkButton::setOpener({});
}

TEST(SwitchToggleState, aClickFlipsItAndMovesTheKnob) {
    SwitchToggle toggle(false);
    toggle.resize(toggle.sizeHint());
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    // The knob position runs from 0 for off to 1 for on, and setting the state from code moves it
    // just as a click does.
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 1.0);
    toggle.setChecked(false);
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 0.0);
}

TEST(DecorativeImages, areHiddenFromAssistiveTechnology) {
    SymbolIcon icon("tray", 16);
    PlatformTile tile(QString("cursor"), "cursorarrow.rays", 32);
    PlatformLogo logo("chrome");
    BrandMark mark(20);
    Placeholder block(40, 10);
    SettingsDivider divider;
    // The list type is spelled out because the addresses have different widget types, from which
    // the loop could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{&icon, &tile, &logo, &mark, &block, &divider}) {
        SCOPED_TRACE(w->metaObject()->className());
        QAccessibleInterface* a = accessible(w);
        ASSERT_NE(a, nullptr);
        // No role and no name together leave a screen reader nothing to announce, while the hidden
        // mark is checked separately through the theme's own helper.
        EXPECT_EQ(a->role(), QAccessible::NoRole);
        EXPECT_TRUE(a->text(QAccessible::Name).isEmpty());
        EXPECT_TRUE(Accessibility::isHidden(w));
    }
    EXPECT_EQ(mark.sizeHint(), QSize(20, 20));
}

TEST(EmptyStateBlock, isOneGroupNamedByItsTitleWithAHiddenIcon) {
    EmptyState state("tray", "No sessions yet", "They appear here.");
    QAccessibleInterface* a = accessible(&state);
    EXPECT_EQ(a->role(), QAccessible::Grouping);
    EXPECT_EQ(a->text(QAccessible::Name), "No sessions yet");
    // The title already names the group, so the icon is hidden and adds no second stop.
    EXPECT_TRUE(Accessibility::isHidden(state.icon()));
    EXPECT_EQ(state.icon()->symbol(), "tray");
}

} // namespace
} // namespace vt

#include "ComponentTest.moc"
