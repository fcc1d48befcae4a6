// Renders every design-system component in the light and the dark
// appearance into <build>/screens for review.
#include "app/screens/ScreenShots.h"

#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandImage.h"
#include "theme/BrandLabel.h"
#include "theme/BrandLogo.h"
#include "theme/BrandMark.h"
#include "theme/BrandWordmark.h"
#include "theme/Card.h"
#include "theme/CheckBox.h"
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
#include "theme/Platform.h"
#include "theme/PlatformLogo.h"
#include "theme/PlatformTile.h"
#include "theme/SettingsDivider.h"
#include "theme/Spinner.h"
#include "theme/SwitchToggle.h"
#include "theme/SymbolIcon.h"

#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace vt {
namespace {

// A page-coloured frame holding the component with some air around it.
QWidget* onPage(const std::function<void(QVBoxLayout*)>& fill) {
    // The page has no parent, so whoever calls onPage owns it and everything placed on it.
    auto* page = new QWidget;
    // Fills the page from its palette before the children paint, so translucent parts of a
    // component blend with the page colour.
    page->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    // The layout is already installed on the page, so each widget added here gets the page as its
    // parent and is deleted with it. fill runs before onPage returns, which callers that capture
    // by reference rely on.
    fill(layout);
    // Has to come after the content: the stretch takes the spare height, so the components stay at
    // the top and are not pulled apart.
    layout->addStretch(1);
    return page;
}

// Takes widgets without a parent. Adding them to the layout hands them to the row, which itself
// has no parent until the caller adds it to a page.
QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* child : widgets)
        layout->addWidget(child);
    // Takes the spare width, so the widgets stay together at the left.
    layout->addStretch(1);
    return w;
}

// Something for ErrorNotice to call when no retry is wanted. The co_return is what makes this a
// coroutine; without it the function would have to return a Task itself.
QCoro::Task<> noRetry() {
    co_return;
}

// One picture to take. The name is also the stem of the files, so "card" gives card-light.png and
// card-dark.png, and it has to be unique. make returns a new widget on each call and gives up
// ownership of it.
struct Shot {
    const char* name;
    QSize size;
    std::function<QWidget*()> make;
};

const std::vector<Shot>& shots() {
    // Built once, on the first call. Only the factories are stored, so no widget exists until a
    // shot is taken. The order matters too, because the contact sheets are cut by position.
    static const std::vector<Shot> all{
        {"card", {360, 150},
         [] {
             return onPage([](QVBoxLayout* l) {
                 l->addWidget(new Card(new BrandLabel("A plain card", 13, QFont::Normal, Brand::ink), 12));
                 // The last argument turns the highlight on; the card above leaves it at its
                 // default.
                 l->addWidget(new Card(new BrandLabel("A highlighted card", 13, QFont::Normal, Brand::ink), 12, true));
             });
         }},
        {"headline", {360, 150},
         [] {
             return onPage([](QVBoxLayout* l) {
                 l->addWidget(BrandLabel::headline("Sign in to Vellumtide", 30));
                 l->addWidget(BrandLabel::headline("Dashboard", 26));
                 l->addWidget(BrandLabel::headline("Recent payouts", 17));
             });
         }},
        {"brand-button", {360, 110},
         [] {
             return onPage([](QVBoxLayout* l) {
                 auto* disabled = new BrandButton("Disabled", BrandButton::Kind::Primary);
                 // The state is set while the widget is built, because a factory is the only place
                 // where a shot can prepare its component.
                 disabled->setEnabled(false);
                 auto* symbol = new BrandButton("Refresh", BrandButton::Kind::Secondary);
                 symbol->setSymbol("arrow.clockwise");
                 // The usual pair of enabled buttons comes first, with the less common states,
                 // disabled and with a symbol, in a row below.
                 l->addWidget(row({new BrandButton("Upload 3 sessions", BrandButton::Kind::Primary),
                                   new BrandButton("Cancel", BrandButton::Kind::Secondary)}));
                 l->addWidget(row({disabled, symbol}));
             });
         }},
        {"eyebrow", {240, 60}, [] { return onPage([](QVBoxLayout* l) { l->addWidget(new Eyebrow("Balance")); }); }},
        {"badge", {360, 60},
         [] {
             return onPage([](QVBoxLayout* l) {
                 l->addWidget(row({new Badge("Paid", "checkmark.circle.fill", Brand::good, Brand::goodSoft),
                                   new Badge("Pending", "clock", Brand::warn, Brand::warnSoft),
                                   new Badge("Demo", {}, Brand::ink, Brand::muted)}));
             });
         }},
        {"payout-bar", {320, 90},
         [] {
             return onPage([](QVBoxLayout* l) {
                 l->addWidget(new PayoutBar(0.42, 8));
                 // This fraction and the next lie outside 0 to 1, so the shot shows what a bar
                 // draws for a value too large and for one below zero.
                 l->addWidget(new PayoutBar(1.7, 6));
                 l->addWidget(new PayoutBar(-0.2, 6));
             });
         }},
        {"chip", {360, 60},
         [] {
             return onPage([](QVBoxLayout* l) {
                 // Three kinds of input: a count with the flag on, a count of zero, and no count
                 // at all. Zero and absent are separate cases for the chip.
                 l->addWidget(row({new Chip("All", 12, true), new Chip("Paid", 0), new Chip("Rejected")}));
             });
         }},
        {"hover-row", {360, 120},
         [] {
             return onPage([](QVBoxLayout* l) {
                 auto* selected = new HoverRow;
                 // Only this row is changed. The second one keeps its initial state, so the two
                 // can be compared in one picture.
                 selected->setSelected(true);
                 // Content goes into the row's own layout, not onto the row directly, so the label
                 // is placed by HoverRow.
                 selected->contentLayout()->addWidget(new BrandLabel("Selected row", 13, QFont::Normal, Brand::ink));
                 auto* plain = new HoverRow;
                 plain->contentLayout()->addWidget(new BrandLabel("Plain row", 13, QFont::Normal, Brand::ink));
                 l->addWidget(selected);
                 l->addWidget(plain);
             });
         }},
        {"page-header", {560, 120},
         [] {
             return onPage([](QVBoxLayout* l) {
                 // The long subtitle and the action have to share a width of 560, less the page
                 // margin of 16 on each side, which leaves 528.
                 auto* header = new PageHeader(
                     "Sessions", "Sessions found on this computer. Choose the ones to upload; nothing leaves "
                                 "your computer until you confirm.");
                 header->addAction(new BrandButton("Upload", BrandButton::Kind::Primary));
                 l->addWidget(header);
             });
         }},
        {"page-header-stacked", {420, 150},
         [] {
             return onPage([](QVBoxLayout* l) {
                 // The same header with the last argument on, without a subtitle and with two
                 // actions. The shot is narrower and taller than the one before, 420 x 150 against
                 // 560 x 120.
                 auto* header = new PageHeader("Payouts", {}, true);
                 header->addAction(new BrandButton("Redeem", BrandButton::Kind::Primary));
                 header->addAction(new BrandButton("Settings", BrandButton::Kind::Secondary));
                 l->addWidget(header);
             });
         }},
        {"empty-state", {480, 260},
         [] {
             return onPage([](QVBoxLayout* l) {
                 l->addWidget(new EmptyState("tray", "No sessions yet",
                                             "Sessions of your coding agents appear here as soon as they are found.",
                                             new BrandButton("Refresh", BrandButton::Kind::Secondary)));
             });
         }},
        {"error-notice", {520, 130},
         [] {
             return onPage([](QVBoxLayout* l) {
                 // noRetry is passed as a function and not called here. This first notice shows
                 // the resting state.
                 l->addWidget(new ErrorNotice("The dashboard could not be loaded.", "Try again", noRetry));
                 auto* busy = new ErrorNotice("Still failing.", "Try again", noRetry);
                 // The busy look is put together by hand from three settings: the busy flag, the
                 // disabled state and the text. noRetry ends at once, so running it would leave no
                 // waiting state to take a picture of.
                 busy->retryButton()->setBusy(true);
                 busy->retryButton()->setEnabled(false);
                 busy->retryButton()->setText(ErrorNotice::trying);
                 l->addWidget(busy);
             });
         }},
        {"placeholder", {360, 90},
         [] {
             return onPage([](QVBoxLayout* l) {
                 // One placeholder without a value for the optional first argument and one with
                 // 180, so both cases are drawn.
                 l->addWidget(new Placeholder(std::nullopt, 14));
                 l->addWidget(new Placeholder(180, 24));
             });
         }},
        {"placeholder-rows", {480, 200},
         [] { return onPage([](QVBoxLayout* l) { l->addWidget(new PlaceholderRows(3)); }); }},
        {"labeled-line", {420, 110},
         [] {
             return onPage([](QVBoxLayout* l) {
                 l->addWidget(new LabeledLine("Source", "Claude Code"));
                 l->addWidget(new LabeledLine("Size", "1.2 MB"));
                 // A label longer than the two above it, so the picture shows what happens to the
                 // position of the value.
                 l->addWidget(new LabeledLine("A longer label", "pushes the value"));
             });
         }},
        {"settings-divider", {300, 80},
         [] {
             return onPage([](QVBoxLayout* l) {
                 // The card is created empty and filled through its content layout, since the
                 // divider only makes sense between two rows.
                 auto* card = new Card;
                 // The layout puts the same 10 pixels above and below the divider, because it is
                 // an item like the labels.
                 card->contentLayout()->setSpacing(10);
                 card->contentLayout()->addWidget(new BrandLabel("Upper row", 13, QFont::Normal, Brand::ink));
                 card->contentLayout()->addWidget(new SettingsDivider);
                 card->contentLayout()->addWidget(new BrandLabel("Lower row", 13, QFont::Normal, Brand::ink));
                 l->addWidget(card);
             });
         }},
        {"control-states", {460, 250},
         [] {
             // Every state of the controls that show one, on a card and on a
             // card faded as an unused source's is.
             auto disabled = [](QWidget* w) {
                 // setEnabled returns nothing, so the helper hands the widget back and can be used
                 // inside the list given to row.
                 w->setEnabled(false);
                 return w;
             };
             auto ticked = [](bool on) {
                 // A new box on each call, because a widget can sit in only one place. The state
                 // is set here, so the result can go straight into a row or through disabled.
                 auto* box = new CheckBox;
                 box->setChecked(on);
                 return box;
             };
             // Captures the two helpers by reference. That works because onPage runs this lambda
             // at once, while they are still in scope.
             return onPage([&](QVBoxLayout* l) {
                 // Two passes build the same controls on separate cards, the plain one first, so
                 // each faded control can be compared with the one above it.
                 for (const bool faded : {false, true}) {
                     auto* card = new Card;
                     card->contentLayout()->setSpacing(10);
                     // From left to right: a switch on and off, the same two disabled, then a box
                     // unticked, ticked, and ticked but disabled.
                     card->contentLayout()->addWidget(row({new SwitchToggle(true), new SwitchToggle(false),
                                                           disabled(new SwitchToggle(true)),
                                                           disabled(new SwitchToggle(false)), ticked(false), ticked(true),
                                                           disabled(ticked(true))}));
                     // The chips appear on the plain card only, each pair enabled and then
                     // disabled.
                     if (!faded)
                         card->contentLayout()->addWidget(row({new Chip("All", 12, true), new Chip("Paid", 3),
                                                               disabled(new Chip("All", 12, true)),
                                                               disabled(new Chip("Paid", 3))}));
                     if (faded) {
                         // Each faded card needs its own effect, since an effect belongs to one
                         // widget at a time and setGraphicsEffect takes ownership of it.
                         auto* effect = new QGraphicsOpacityEffect(card);
                         // The effect works on the finished picture of the card, children
                         // included, so the controls fade to 0.7 together with it, on top of any
                         // disabled look of their own.
                         effect->setOpacity(0.7);
                         card->setGraphicsEffect(effect);
                     }
                     l->addWidget(card);
                 }
             });
         }},
        {"switch-toggle", {200, 60},
         [] { return onPage([](QVBoxLayout* l) { l->addWidget(row({new SwitchToggle(true), new SwitchToggle(false)})); }); }},
        {"spinner", {120, 60}, [] { return onPage([](QVBoxLayout* l) { l->addWidget(new Spinner(20)); }); }},
        {"link-button", {300, 60},
         [] {
             return onPage([](QVBoxLayout* l) {
                 // The address only fills the argument. Nothing clicks the link in a shot, so it
                 // is not opened.
                 auto* link = new LinkButton("Open the Chrome Web Store", QUrl("https://example.com"));
                 link->setSymbol("arrow.up.right");
                 l->addWidget(link);
             });
         }},
        {"elided-label", {260, 60},
         [] {
             return onPage([](QVBoxLayout* l) {
                 // The shot is 260 wide and the page margins take 32, which leaves 228 pixels. The
                 // path is longer than that, so the label has to shorten it.
                 l->addWidget(new ElidedLabel("~/.codex/sessions/2025/01/14/rollout-2025-01-14T10-11-12.jsonl"));
             });
         }},
        {"symbols", {420, 120},
         [] {
             return onPage([](QVBoxLayout* l) {
                 auto* grid = new QWidget;
                 auto* g = new QGridLayout(grid);
                 int i = 0;
                 for (const char* name : {"chart.bar.xaxis", "tray.full", "square.and.arrow.up.on.square", "checklist",
                                          "giftcard", "square.stack.3d.up", "gearshape", "exclamationmark.triangle.fill",
                                          "checkmark.circle.fill", "arrow.clockwise", "magnifyingglass", "xmark"}) {
                     // Six icons to a row: i / 6 is the row and i % 6 the column, so index 7 goes
                     // to row 1, column 1. The twelve names fill two rows.
                     g->addWidget(new SymbolIcon(name, 22), i / 6, i % 6);
                     ++i;
                 }
                 l->addWidget(grid);
             });
         }},
        {"platform-tile", {440, 70},
         [] {
             return onPage([](QVBoxLayout* l) {
                 auto* tiles = new QWidget;
                 auto* h = new QHBoxLayout(tiles);
                 h->setContentsMargins(0, 0, 0, 0);
                 // Both calls have to return the same type for this braced list to compile. The
                 // tiles follow the order of the tables, the Mac platforms first.
                 for (const auto& rows : {Platform::mac(), Platform::browser()})
                     for (const Platform& p : rows)
                         h->addWidget(new PlatformTile(p.key, p.symbol, 32));
                 // A last tile without a source, so it draws a symbol. The unknown key makes
                 // symbolFor return its fallback, which shows the look of a platform nobody has
                 // listed.
                 h->addWidget(new PlatformTile(std::nullopt, Platform::symbolFor("unknown"), 32));
                 h->addStretch(1);
                 l->addWidget(tiles);
             });
         }},
        {"platform-logo", {440, 70},
         [] {
             return onPage([](QVBoxLayout* l) {
                 auto* logos = new QWidget;
                 auto* h = new QHBoxLayout(logos);
                 h->setContentsMargins(0, 0, 0, 0);
                 for (const char* key : {"claude_chat", "cursor", "gemini", "deepseek", "chrome", "firefox", "apple"}) {
                     auto* logo = new PlatformLogo(key);
                     // Fixes the size at 32 x 32, because the layout could otherwise stretch or
                     // squeeze the logo to suit the row.
                     logo->setFixedSize(32, 32);
                     h->addWidget(logo);
                 }
                 h->addStretch(1);
                 l->addWidget(logos);
             });
         }},
        {"brand-mark", {300, 140},
         [] { return onPage([](QVBoxLayout* l) { l->addWidget(row({new BrandMark(96), new BrandMark(28), new BrandMark(20)})); }); }},
        {"brand-logo", {300, 70}, [] { return onPage([](QVBoxLayout* l) { l->addWidget(new BrandLogo(28)); }); }},
        {"brand-wordmark", {300, 70}, [] { return onPage([](QVBoxLayout* l) { l->addWidget(new BrandWordmark(24)); }); }},
        {"brand-images", {300, 110},
         [] {
             return onPage([](QVBoxLayout* l) {
                 auto* icon = new QLabel;
                 icon->setPixmap(QPixmap::fromImage(BrandImage::appIcon(64)));
                 auto* tray = new QLabel;
                 // The ink colour is read when the factory runs and is then part of the pixmap.
                 // Unlike a widget that looks its colour up while painting, this label keeps the
                 // old colour if the appearance changes afterwards.
                 tray->setPixmap(QPixmap::fromImage(BrandImage::tinted(BrandImage::menuBar(), Brand::ink.color())));
                 auto* trayLarge = new QLabel;
                 // At scale 2 the image is 36 pixels across, 18 for each unit of scale. It is
                 // drawn anew at that size, not enlarged from the smaller one.
                 trayLarge->setPixmap(
                     QPixmap::fromImage(BrandImage::tinted(BrandImage::menuBar(2), Brand::ink.color())));
                 l->addWidget(row({icon, tray, trayLarge}));
             });
         }},
    };
    return all;
}

TEST(ComponentScreenshots, everyComponentRendersInBothAppearances) {
    QStringList names;
    for (const Shot& shot : shots()) {
        // Collected in the order of the list, since the sheets below are cut by position.
        names << shot.name;
        SCOPED_TRACE(shot.name);
        // Runs before the file checks below, which look for the two pictures it writes, one for
        // each appearance.
        test::renderBoth(shot.name, shot.size, shot.make);
        for (const char* suffix : {"-light.png", "-dark.png"}) {
            const QFileInfo file(test::screensDir() + "/" + shot.name + suffix);
            // An empty file counts as a failure too. The check does not stop the test, so one bad
            // picture still lets the remaining shots and the sheets be made.
            EXPECT_TRUE(file.exists() && file.size() > 0) << file.filePath().toStdString();
        }
    }
    // The first sheet takes the first 13 names, "card" to "placeholder", and the second takes the
    // other 15. A shot inserted among the first 13 pushes the last of them onto the second sheet,
    // and one added at the end makes the second sheet longer.
    test::contactSheet(names.mid(0, 13), "theme-sheet-1");
    test::contactSheet(names.mid(13), "theme-sheet-2");
}

} // namespace
} // namespace vt
