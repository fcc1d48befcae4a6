// The controls as a user sees them: every part that shows a control and its
// state stands out at least 3:1 from what is next to it (measured from the
// rendered pixels, in both appearances), the keyboard focus shows as a ring
// on every painted control and nowhere else, and what a screen reader can
// do with a control is what a click does.
#include "app/screens/Contrast.h"
#include "app/screens/ScreenShots.h"
#include "theme/Accessibility.h"
#include "theme/Appearance.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandStyle.h"
#include "theme/CheckBox.h"
#include "theme/Chip.h"
#include "theme/FocusRing.h"
#include "theme/HoverRow.h"
#include "theme/LinkButton.h"
#include "theme/ReadingOrder.h"
#include "theme/SwitchToggle.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <vector>

namespace vt {
namespace {

using test::contrast;

// A surface of one token with the control on it, 8 px in, optionally faded
// as a whole (a card drawn at 0.7) over the window's paper.
class Surface : public QWidget {
public:
    Surface(const BrandColor& fill, QWidget* control, double opacity = 1.0) : fill_(fill) {
        inner_ = new Inner(fill, this);
        control->setParent(inner_);
        control->move(8, 8);
        control->resize(control->sizeHint());
        inner_->resize(control->width() + 16, control->height() + 16);
        resize(inner_->size());
        if (opacity < 1.0) {
            auto* effect = new QGraphicsOpacityEffect(inner_);
            effect->setOpacity(opacity);
            inner_->setGraphicsEffect(effect);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Brand::paper.color()); }

private:
    class Inner : public QWidget {
    public:
        Inner(const BrandColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill_.color()); }

    private:
        const BrandColor& fill_;
    };
    const BrandColor& fill_;
    Inner* inner_;
};

// Shows the surface as an active window, gives the control the keyboard
// focus when asked, and returns the rendered pixels.
QImage render(Surface& surface, QWidget* control, bool focused, Qt::FocusReason reason = Qt::TabFocusReason) {
    surface.show();
    surface.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&surface));
    control->clearFocus();
    if (focused)
        control->setFocus(reason);
    else
        control->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(control->hasFocus(), focused);
    return surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor at(const QImage& image, QPoint p) {
    return QColor(image.pixel(p));
}

// The largest contrast between any pixel of `area` and `reference`.
double strongest(const QImage& image, QRect area, const QColor& reference) {
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) best = std::max(best, contrast(at(image, {x, y}), reference));
    return best;
}

// The shots two by two (without and with the focus), one pair a row, into
// the screenshots folder for review.
void writeSheet(const std::vector<QImage>& shots, const QString& file) {
    int width = 0, height = 0;
    for (size_t i = 0; i + 1 < shots.size(); i += 2) {
        width = std::max(width, shots[i].width() * 2 + 8);
        height += shots[i].height();
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Brand::paper.color());
    QPainter p(&sheet);
    int y = 0;
    for (size_t i = 0; i + 1 < shots.size(); i += 2) {
        p.drawImage(0, y, shots[i]);
        p.drawImage(shots[i].width() + 8, y, shots[i + 1]);
        y += shots[i].height();
    }
    p.end();
    sheet.save(test::screensDir() + QLatin1Char('/') + file + QStringLiteral(".png"));
}

const char* name(bool dark) {
    return dark ? "dark" : "light";
}

class ControlState : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        Appearance::instance().setScheme(GetParam() ? Appearance::Scheme::Dark : Appearance::Scheme::Light);
    }
    void TearDown() override { Appearance::instance().setScheme(Appearance::Scheme::Light); }

    static void report(const std::string& what, double ratio) {
        std::cout << "  contrast " << std::left << std::setw(52) << what << std::fixed << std::setprecision(2) << ratio
                  << ":1\n";
    }
};

// The switch on a card and on a card faded to 0.7 (a source that is off):
// the off track's outline against the card, the knob against the track,
// and the on track against the card.
TEST_P(ControlState, switchShowsItselfAndItsStateAtThreeToOne) {
    for (const double fade : {1.0, 0.7}) {
        for (const bool on : {false, true}) {
            auto* toggle = new SwitchToggle(on);
            Surface surface(Brand::card, toggle, fade);
            const QImage image = render(surface, toggle, false);
            // Track: 34 x 20 at (8, 8); the knob's centre is 10 px in from one end.
            const QColor outside = at(image, {25, 4});
            const QColor edge = at(image, {25, 8});
            const QColor knob = at(image, on ? QPoint{32, 18} : QPoint{18, 18});
            const QColor track = at(image, on ? QPoint{14, 18} : QPoint{36, 18});
            const std::string label = std::string("switch ") + (on ? "on" : "off") + (fade < 1 ? " faded" : "") + " " +
                                      name(GetParam());
            SCOPED_TRACE(label);
            const double outline = contrast(on ? track : edge, outside);
            const double state = contrast(knob, track);
            report(label + (on ? ", track/card" : ", outline/card"), outline);
            report(label + ", knob/track", state);
            EXPECT_GE(outline, 3.0);
            EXPECT_GE(state, 3.0);
        }
    }
}

TEST_P(ControlState, checkBoxShowsItselfAndItsTickAtThreeToOne) {
    for (const bool ticked : {false, true}) {
        auto* box = new CheckBox;
        box->setChecked(ticked);
        Surface surface(Brand::card, box);
        const QImage image = render(surface, box, false);
        // The 16-px box sits at (10, 10).
        const QColor outside = at(image, {18, 5});
        const std::string label = std::string("check box ") + (ticked ? "ticked" : "clear") + " " + name(GetParam());
        SCOPED_TRACE(label);
        if (ticked) {
            const QColor fill = at(image, {11, 24});
            const double filled = contrast(fill, outside);
            const double tick = strongest(image, QRect(12, 12, 12, 12), fill);
            report(label + ", box/card", filled);
            report(label + ", tick/box", tick);
            EXPECT_GE(filled, 3.0);
            EXPECT_GE(tick, 3.0);
        } else {
            const double outline = contrast(at(image, {18, 10}), outside);
            report(label + ", outline/card", outline);
            EXPECT_GE(outline, 3.0);
        }
    }
}

// A selected chip against its surface; a disabled chip dims like a disabled
// button instead of looking usable, yet its text and its outline keep 3:1
// from the page and from the card it may sit on.
TEST_P(ControlState, chipShowsSelectionAndLooksDisabledWhenDisabled) {
    struct Shot {
        double textContrast;
        QColor fill;
        QColor outside;
        QColor edge;  // the middle of the top edge
    };
    auto shoot = [](bool selected, bool enabled, const BrandColor& surface = Brand::paper) {
        auto* chip = new Chip(QStringLiteral("Paid"), 3, selected);
        chip->setEnabled(enabled);
        Surface around(surface, chip);
        const QImage image = render(around, chip, false);
        const QColor fill = at(image, {10, 9 + chip->height() / 2 - 1});
        const double text = strongest(image, QRect(8 + 10, 8 + 4, 24, chip->height() - 8), fill);
        return Shot{text, fill, at(image, {4, 4}), at(image, {8 + chip->width() / 2, 8})};
    };
    const Shot selected = shoot(true, true);
    const Shot plain = shoot(false, true);
    const Shot disabled = shoot(false, false);
    const Shot disabledSelected = shoot(true, false);
    report(std::string("chip selected, fill/surface ") + name(GetParam()), contrast(selected.fill, selected.outside));
    report(std::string("chip text enabled ") + name(GetParam()), plain.textContrast);
    report(std::string("chip text disabled ") + name(GetParam()), disabled.textContrast);
    EXPECT_GE(contrast(selected.fill, selected.outside), 3.0);
    EXPECT_GE(contrast(selected.fill, plain.fill), 3.0) << "selected against not selected";
    EXPECT_LT(disabled.textContrast, plain.textContrast / 2) << "a disabled chip must not look usable";
    EXPECT_LT(contrast(disabledSelected.fill, disabledSelected.outside), contrast(selected.fill, selected.outside));
    for (const BrandColor* surface : {&Brand::paper, &Brand::card}) {
        const Shot shot = surface == &Brand::paper ? disabled : shoot(false, false, *surface);
        const std::string on = surface == &Brand::paper ? "page " : "card ";
        report("chip disabled, text on " + on + name(GetParam()), shot.textContrast);
        report("chip disabled, outline/" + on + name(GetParam()), contrast(shot.edge, shot.outside));
        EXPECT_GE(shot.textContrast, 3.0) << on;
        EXPECT_GE(contrast(shot.edge, shot.outside), 3.0) << "the outline follows the text, on the " << on;
    }
}

// What marks the edge of a text field and of a disabled chip, worked out
// from the tokens: each stands 3:1 from every colour it meets. A disabled
// chip draws its text and its outline in Brand::ink at Chip::disabledInk on
// its card fill; the fill of a disabled selected chip is that ink over the
// page.
TEST_P(ControlState, edgesStandOutAtThreeToOneFromTheTokensAroundThem) {
    const bool dark = GetParam();
    const QColor paper = Brand::paper.resolve(dark), card = Brand::card.resolve(dark);
    QColor dimInk = Brand::ink.resolve(dark);
    dimInk.setAlphaF(static_cast<float>(Chip::disabledInk));
    const QColor dimOnCard = test::over(dimInk, card);
    const QColor field = BrandStyle::fieldEdge.resolve(dark);
    struct Case {
        const char* what;
        QColor edge;
        QColor beside;
    };
    const Case cases[] = {
        {"text field edge / page", field, paper},
        {"text field edge / card, its fill", field, card},
        {"disabled chip text / its fill", dimOnCard, card},
        {"disabled chip outline / page", dimOnCard, paper},
        {"disabled selected chip fill / page", test::over(dimInk, paper), paper},
        {"disabled selected chip fill / its text", test::over(dimInk, paper), Brand::inkReverse.resolve(dark)},
    };
    for (const Case& c : cases) {
        const double ratio = contrast(c.edge, c.beside);
        report(std::string(c.what) + " " + name(dark), ratio);
        EXPECT_GE(ratio, 3.0) << c.what;
    }
}

// The application's style draws every text field's edge in the token
// above, unfocused and at rest, on the page in either appearance.
TEST_P(ControlState, aTextFieldShowsItsEdgeAtThreeToOneOnThePage) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Search"));
    field->setFixedWidth(200);
    Surface surface(Brand::paper, field);
    const QImage image = render(surface, field, false);
    const QColor outside = at(image, {8 + 100, 4});
    for (const QPoint edge : {QPoint(8 + 100, 8), QPoint(8, 8 + field->height() / 2),
                              QPoint(8 + 100, 8 + field->height() - 1), QPoint(8 + 199, 8 + field->height() / 2)}) {
        SCOPED_TRACE(QStringLiteral("edge at %1,%2").arg(edge.x()).arg(edge.y()).toStdString());
        EXPECT_EQ(at(image, edge), BrandStyle::fieldEdge.color());
        EXPECT_GE(contrast(at(image, edge), outside), 3.0);
    }
    report(std::string("text field edge/page, rendered ") + name(GetParam()), contrast(at(image, {108, 8}), outside));
}

// Every painted control, focused and not: the ring's outer line stands out
// 3:1 from the surface next to it, and without the keyboard's focus no ring
// is drawn.
TEST_P(ControlState, focusRingShowsOnlyOnTheFocusedControl) {
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        const BrandColor* surface;
    };
    const Case cases[] = {
        {"primary button", [] { return new BrandButton("Send", BrandButton::Kind::Primary); }, &Brand::card},
        {"secondary button", [] { return new BrandButton("Refresh", BrandButton::Kind::Secondary); }, &Brand::paper},
        {"chip", [] { return new Chip("All", 4, false); }, &Brand::paper},
        {"selected chip", [] { return new Chip("All", 4, true); }, &Brand::paper},
        {"switch off", [] { return new SwitchToggle(false); }, &Brand::card},
        {"switch on", [] { return new SwitchToggle(true); }, &Brand::card},
        {"check box", [] { return new CheckBox; }, &Brand::card},
        {"link", [] { return new LinkButton("Open your full dashboard", QUrl()); }, &Brand::paper},
        {"row",
         [] {
             auto* row = new HoverRow;
             row->setFixedSize(200, 40);
             return row;
         },
         &Brand::card},
    };
    std::vector<QImage> sheet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.make();
        Surface surface(*c.surface, control);
        const QImage plain = render(surface, control, false);
        const QImage focused = render(surface, control, true);
        sheet.push_back(plain);
        sheet.push_back(focused);
        // The middle of the control's top edge, and the surface just above it.
        const QPoint edge(8 + control->width() / 2, 8);
        const QPoint inside(edge.x(), 8 + static_cast<int>(FocusRing::ringWidth));
        const QColor outside = at(focused, {edge.x(), 4});
        const double ring = contrast(at(focused, edge), outside);
        report(std::string("focus ring on ") + c.name + " " + name(GetParam()), ring);
        EXPECT_GE(ring, 3.0);
        EXPECT_EQ(at(focused, edge), Brand::ink.color()) << "the ring's outer line";
        EXPECT_EQ(at(focused, inside), Brand::inkReverse.color()) << "the ring's inner line";
        EXPECT_FALSE(at(plain, edge) == Brand::ink.color() && at(plain, inside) == Brand::inkReverse.color())
            << "no ring without the focus";
        EXPECT_NE(plain, focused);
        // A click that focuses the control draws no ring: only the keyboard does.
        EXPECT_EQ(render(surface, control, true, Qt::MouseFocusReason), plain);
    }
    writeSheet(sheet, QStringLiteral("focus-rings-") + name(GetParam()));
}

std::string appearanceName(const ::testing::TestParamInfo<bool>& param) {
    return name(param.param);
}

INSTANTIATE_TEST_SUITE_P(Appearances, ControlState, ::testing::Bool(), appearanceName);

// What a screen reader offers on a control is what a click does: a chip's
// press runs its action and leaves the selection to the owner, and the chip
// reads as one option of several, checked while it is the choice; the check
// box's and the switch's toggle report a click, as the screens listen to.
TEST(ControlActions, everyAccessibleActionIsAClick) {
    int runs = 0;
    Chip chip("Paid", 2, false);
    chip.setAction([&] { ++runs; });
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&chip);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_EQ(a->role(), QAccessible::RadioButton);
    EXPECT_EQ(a->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_TRUE(a->state().selectable);
    EXPECT_FALSE(a->state().selected);
    EXPECT_TRUE(a->state().checkable);
    EXPECT_FALSE(a->state().checked);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(chip.selected()) << "the owner holds the selection";
    chip.setSelected(true);
    EXPECT_TRUE(a->state().selected);
    EXPECT_TRUE(a->state().checked);

    CheckBox box;
    SwitchToggle toggle(false);
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(&box), static_cast<QAbstractButton*>(&toggle)}) {
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        QAccessibleInterface* b = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->role(), QAccessible::CheckBox);
        EXPECT_TRUE(b->state().checkable);
        EXPECT_FALSE(b->state().checked);
        b->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(button->isChecked());
        EXPECT_TRUE(b->state().checked);
    }
    box.setEnabled(false);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&box)->actionInterface()->actionNames().isEmpty());

    // A clickable row is a button whose press does what a click does.
    HoverRow row;
    int rowClicks = 0;
    QObject::connect(&row, &HoverRow::clicked, [&] { ++rowClicks; });
    QAccessibleInterface* r = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->role(), QAccessible::Button);
    ASSERT_NE(r->actionInterface(), nullptr);
    EXPECT_EQ(r->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    r->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rowClicks, 1);
}

// Dimming a settings row must not compound with the switch's own fade.
TEST(ControlActions, aSwitchThatDoesNotFadeItselfKeepsFullOpacityWhenDisabled) {
    auto* toggle = new SwitchToggle(true);
    Surface surface(Brand::card, toggle);
    toggle->setEnabled(false);
    toggle->setFadesWhenDisabled(false);
    const QImage whole = render(surface, toggle, false);
    EXPECT_EQ(at(whole, {14, 18}), Brand::ink.color());
    toggle->setFadesWhenDisabled(true);
    const QImage faded = render(surface, toggle, false);
    EXPECT_NE(at(faded, {14, 18}), Brand::ink.color());
}

// Tab stops come in the order the layouts show them, whatever order they
// were created in: rows top to bottom, a row leading to trailing, a scroll
// area's content where the scroll area sits, widgets outside any layout last;
// hidden, disabled and click-only widgets are skipped, and Tab wraps.
// A window that tabs in reading order, as the application's windows do.
class ReadingRoot : public QWidget {
protected:
    bool focusNextPrevChild(bool next) override { return ReadingOrder::moveFocus(this, next); }
};

TEST(ReadingOrderStops, followTheLayoutsNotTheCreationOrder) {
    ReadingRoot root;
    auto* column = new QVBoxLayout(&root);
    auto* bottom = new BrandButton("bottom");  // created first, shown last
    auto* overlay = new BrandButton("overlay", BrandButton::Kind::Secondary, &root);
    auto* rowHolder = new QWidget;
    auto* row = new QHBoxLayout(rowHolder);
    auto* right = new Chip("right");
    auto* left = new Chip("left");
    row->addWidget(left);
    row->addWidget(right);
    auto* hidden = new BrandButton("hidden");
    auto* disabled = new BrandButton("disabled");
    disabled->setEnabled(false);
    auto* clickOnly = new BrandButton("click only");
    clickOnly->setFocusPolicy(Qt::ClickFocus);
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* inScroll = new SwitchToggle(false);
    scroll->setWidget(inScroll);
    auto* top = new LinkButton("top", QUrl());
    column->addWidget(top);
    column->addWidget(rowHolder);
    column->addWidget(hidden);
    column->addWidget(disabled);
    column->addWidget(clickOnly);
    column->addWidget(scroll);
    column->addWidget(bottom);
    root.resize(400, 400);
    root.show();
    hidden->hide();
    QApplication::processEvents();

    const QList<QWidget*> expected{top, left, right, inScroll, bottom, overlay};
    EXPECT_EQ(ReadingOrder::tabStops(&root), expected);

    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    ASSERT_TRUE(ReadingOrder::moveFocus(&root, true));
    EXPECT_TRUE(top->hasFocus());
    ASSERT_TRUE(ReadingOrder::moveFocus(&root, false));
    EXPECT_TRUE(overlay->hasFocus()) << "Shift+Tab from the first stop wraps to the last";
    ASSERT_TRUE(ReadingOrder::moveFocus(&root, true));
    EXPECT_TRUE(top->hasFocus()) << "Tab from the last stop wraps to the first";

    // A focused control that turns itself off (Refresh while it runs) hands
    // the focus on to the next stop, not back to the first one.
    right->setFocus(Qt::TabFocusReason);
    right->setEnabled(false);
    EXPECT_TRUE(inScroll->hasFocus());
    ASSERT_TRUE(ReadingOrder::moveFocus(&root, false));
    EXPECT_TRUE(left->hasFocus()) << "Shift+Tab skips the disabled stop";
}

}  // namespace
}  // namespace vt
