// Figures, wrapped texts and motion of the shared controls: amounts on equal
// digit advances, paths that copy as shown, clamped notes, wrapped labels
// that take their real height, platform marks, and the animations that
// reduced motion jumps to their end.
#include "app/support/FullMotion.h"
#include "theme/AmountLabel.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/ClampedLabel.h"
#include "theme/EmptyState.h"
#include "theme/Fonts.h"
#include "theme/LabeledLine.h"
#include "theme/PageHeader.h"
#include "theme/Platform.h"
#include "theme/PlatformLogo.h"
#include "theme/QuotedQuery.h"
#include "theme/ReduceMotion.h"
#include "theme/RevealPane.h"
#include "theme/SelectableWrapText.h"
#include "theme/SpringEasing.h"
#include "theme/Symbols.h"
#include "theme/TabularDigits.h"
#include "theme/WrappedText.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace vt {
namespace {

// Goes round several times because handling one event, such as a layout request, can post others
// that are only delivered in a later round.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Runs the event loop until done() or the time runs out: generous, as a
// loaded machine slows animations down (they never skip a frame in tests).
bool waitFor(const std::function<bool()>& done, int milliseconds = 10000) {
    // The condition is called again and again while events run, so it may also collect samples, as
    // the counting test does. The result is true as soon as it holds, and false once the time is
    // up.
    return QTest::qWaitFor(done, milliseconds);
}

// Has no spaces, so a narrow pane can show it only by breaking inside the run.
const QString longPath =
    QStringLiteral("~/.claude/projects/-home-ann-code-billing-export/rollout-2026-12-01T11-00-00-44444444-4444-4444-"
                   "8444-444444444444.jsonl");

TEST(TabularFigures, everyDigitTakesTheSameAdvanceWhateverTheFigure) {
    struct Case {
        qreal px;
        int weight;
        qreal tracking;
    };
    for (const Case& c : {Case{40, Fonts::heavy, -0.8}, Case{26, Fonts::heavy, -0.4}, Case{15, Fonts::bold, 0},
                          Case{13, Fonts::semibold, 0}}) {
        SCOPED_TRACE(c.px);
        const QFont font = Fonts::font(c.px, c.weight, c.tracking);
        // The font's own figures differ: "1" is narrower than "8".
        EXPECT_LT(QFontMetricsF(font).horizontalAdvance("$11.11"), QFontMetricsF(font).horizontalAdvance("$88.88"));
        // The two texts differ only in their digits, so equal widths mean that each digit is given
        // the same advance, with or without tracking. The single "1" below shows that this advance
        // is the whole width, with no padding added.
        EXPECT_DOUBLE_EQ(TabularDigits::width(font, "$11.11"), TabularDigits::width(font, "$88.88"));
        EXPECT_DOUBLE_EQ(TabularDigits::width(font, "1"), TabularDigits::digitAdvance(font));
        EXPECT_DOUBLE_EQ(TabularDigits::width(font, "€1.234,50 – €7.000,00"),
                         TabularDigits::width(font, "€9.876,00 – €1.111,11"));
    }
}

TEST(TabularFigures, anAmountLabelKeepsItsWidthAndDrawsEachDigitInItsCell) {
    AmountLabel narrow("$11.11", 26, Fonts::heavy, Brand::ink);
    AmountLabel wide("$88.88", 26, Fonts::heavy, Brand::ink);
    EXPECT_EQ(narrow.sizeHint(), wide.sizeHint());
    // The last digit's ink sits in the same cell in both.
    const auto lastInkColumn = [](AmountLabel& label) {
        label.resize(label.sizeHint());
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label.render(&image);
        int right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128) right = x;
        return right;
    };
    const int cell = static_cast<int>(TabularDigits::digitAdvance(narrow.font()));
    // Half a cell of leeway, because a "1" is narrower than an "8" and its ink may end earlier
    // within a cell of the same width.
    EXPECT_NEAR(lastInkColumn(narrow), lastInkColumn(wide), cell / 2);
    // The last "8" has to reach into the final cell. The label already has its hinted size here,
    // since the helper resized it.
    EXPECT_GT(lastInkColumn(wide), wide.width() - cell);
}

TEST(TabularFigures, aBalanceCountsToItsNewFigureOrJumpsWithReducedMotion) {
    const auto format = [](qint64 cents) { return QString::number(cents / 100.0, 'f', 2); };
    {
        // Runs in its own block before FullMotion exists, while the tests' reduced motion is still
        // in force.
        AmountLabel label(QString(), 40, Fonts::heavy, Brand::ink);
        label.countTo(1000, 5000, format);
        EXPECT_EQ(label.text(), "50.00") << "reduced motion shows the end at once";
        EXPECT_FALSE(label.isCounting());
    }
    // From here to the end of the test animations really run, so the label must start at the first
    // figure, 1000 cents shown as "10.00", and not at the last.
    test::FullMotion motion;
    AmountLabel label(QString(), 40, Fonts::heavy, Brand::ink);
    label.countTo(1000, 5000, format);
    EXPECT_EQ(label.text(), "10.00");
    EXPECT_TRUE(label.isCounting());
    QStringList seen;
    // Each call also records the text if it changed since the last sample, so the list holds the
    // distinct figures in the order they appeared.
    ASSERT_TRUE(waitFor([&] {
        if (seen.isEmpty() || seen.back() != label.text()) seen << label.text();
        return !label.isCounting();
    }));
    EXPECT_EQ(label.text(), "50.00");
    EXPECT_GT(seen.size(), 3) << "it passes through figures on the way";
    // Compared as numbers, since two different texts need not sort the way their amounts do.
    for (qsizetype i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].toDouble(), seen[i - 1].toDouble());
}

TEST(WrappingPath, wrapsAnywhereOnScreenAndCopiesExactlyAsGiven) {
    SelectableWrapText path(longPath, 13, Brand::ink);
    // The height of 10 is deliberately too small for even one line: the widget has to find its own
    // height from the width.
    path.resize(180, 10);
    path.show();
    settle();
    const int lineHeight = QFontMetrics(path.font()).height();
    EXPECT_GE(path.height(), 3 * lineHeight) << "a long path takes several lines in a narrow pane";
    EXPECT_EQ(path.plainValue(), longPath);
    // Zero-width spaces would allow breaks anywhere too, but they would end up in whatever is
    // copied, so the document must not contain them.
    EXPECT_FALSE(path.toPlainText().contains(QChar(0x200B)));
    path.selectAll();
    EXPECT_EQ(path.textCursor().selectedText(), longPath);
    path.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), longPath) << "what is copied pastes as the path";
    EXPECT_EQ(path.accessibleName(), longPath);

    // Passes the old, taller height on purpose, so the widget has to shrink by itself. The exact
    // match below also means that no margin or frame is added around the line.
    path.resize(1000, path.height());
    settle();
    EXPECT_EQ(path.height(), lineHeight) << "one line when there is room";
}

TEST(WrappingText, breaksALongRunInsideItsWidthAndKeepsTheText) {
    const QFont font = Fonts::font(13, Fonts::medium);
    // The run of 150 letters offers no place to break at a word, so staying within 300 pixels
    // requires breaking inside it.
    const QString message = QString("Couldn't send: ") + QString("x").repeated(150);
    const WrappedText text(message, font, 300);
    EXPECT_LE(text.size().width(), 300);
    EXPECT_GT(text.lineCount(), 2);
    const WrappedText shortText("Sent 3 sessions", font, 300);
    EXPECT_EQ(shortText.lineCount(), 1);
    // The reported width is that of the text itself, not the 300 it was allowed.
    EXPECT_NEAR(shortText.size().width(), QFontMetricsF(font).horizontalAdvance("Sent 3 sessions"), 1);
}

// A query as a sentence quotes it: whole up to 40 characters as the eye
// counts them (a flag or an accented letter is one), cut with "…" after;
// line breaks and tabs read as spaces, spaces stay as typed.
TEST(QuotedQueries, keepFortyCharactersOnOneLineAndMarkTheCut) {
    const QString forty(40, QLatin1Char('a'));
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");  // one character, four code units
    const QString accented = QStringLiteral("e\u0301");             // e and a combining acute
    QString megabyte;
    while (megabyte.size() < (1 << 20)) megabyte += QStringLiteral("zebra ");
    struct Case {
        const char* what;
        QString query;
        QString shown;
    };
    // The limit counts visible characters, not code units. 39 letters and the flag make 40
    // characters in 43 units, so the accented letter after them is the one cut. Twenty letters and
    // twenty accented ones are also 40, in 60 units, and stay whole. "\r\n" becomes two spaces,
    // one for each unit.
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"short", QStringLiteral("parser"), QStringLiteral("parser")},
        {"spaces as typed", QStringLiteral("  "), QStringLiteral("  ")},
        {"exactly forty", forty, forty},
        {"forty-one", forty + QLatin1Char('b'), forty + QStringLiteral("…")},
        {"line breaks and tabs", QStringLiteral("a\nb\tc\r\nd"), QStringLiteral("a b c  d")},
        {"clusters are not split", QString(39, QLatin1Char('a')) + flag + accented,
         QString(39, QLatin1Char('a')) + flag + QStringLiteral("…")},
        {"accents count once", QString(20, QLatin1Char('a')) + accented.repeated(20),
         QString(20, QLatin1Char('a')) + accented.repeated(20)},
        {"a megabyte", megabyte, megabyte.left(40) + QStringLiteral("…")},
    };
    for (const Case& c : cases) {
        // Converted to std::string so that a failure prints readable text.
        EXPECT_EQ(QuotedQuery::shown(c.query).toStdString(), c.shown.toStdString()) << c.what;
    }
}

TEST(ClampedText, cutsTheThirdLineWithAnEllipsisAndAlignsAsAsked) {
    ClampedLabel notes(11.5, QFont::Normal, Brand::mutedText, 3);
    notes.setAlignment(Qt::AlignLeft);
    notes.setText("Version 2.4.0: " + QString("Faster scans, steadier uploads and clearer errors. ").repeated(6));
    // Asks for the lines at a given width directly, so the label need not be shown or laid out
    // first.
    const QStringList lines = notes.lines(180);
    // Stops the test on a wrong count, since back() needs at least one line.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    notes.setText("Version 2.4.0");
    EXPECT_EQ(notes.lines(180), QStringList{"Version 2.4.0"}) << "a short line is not cut";
}

// Wrapped labels in a column take the height of their lines at the width
// they get, not their own guess at a narrower one.
TEST(WrappedLabels, detailRowsStandEvenlyApart) {
    QWidget pane;
    auto* column = new QVBoxLayout(&pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Three rows hold a plain text and the last one a selectable path widget, so the even spacing
    // also has to hold across two kinds of value. Adding the rows to the layout makes them
    // children of the pane, which deletes them.
    std::vector<LabeledLine*> lines{new LabeledLine("Messages", "2"), new LabeledLine("Size", "4 kB"),
                                    new LabeledLine("Active", "Mar 14, 2026, 9:00 AM"),
                                    new LabeledLine("File", new SelectableWrapText("~/a.jsonl", 13, Brand::ink))};
    for (auto* line : lines) column->addWidget(line);
    // Takes up the spare height. Without it the layout could share that height out among the rows
    // and hide or create uneven gaps.
    column->addStretch(1);
    pane.resize(290, 400);
    pane.show();
    settle();
    // The first gap is the reference for the later ones, so the test depends on no particular font
    // height.
    const int pitch = lines[1]->y() - lines[0]->y();
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i]->y() - lines[i - 1]->y(), pitch) << i;
}

TEST(WrappedLabels, aHeaderSubtitleSitsTheSameDistanceUnderItsTitleWithOrWithoutActions) {
    const auto gap = [](PageHeader& header) {
        header.resize(900, 200);
        header.show();
        settle();
        // QRect::bottom() is top + height - 1, so the result is one more than the free pixels
        // between the labels: a spacing of 3 reads as 4, which is why the limit below is 4.
        return header.subtitleLabel()->y() - header.titleLabel()->geometry().bottom();
    };
    PageHeader plain("Sessions", "Nothing eligible to send right now", false);
    PageHeader withButton("Dashboard", "Your earnings and what's waiting for you", false);
    withButton.addAction(new BrandButton("Refresh", BrandButton::Kind::Secondary));
    PageHeader stacked("Sessions", "3 eligible to send · about $19.00 – $57.00", true);
    stacked.addAction(new BrandButton("Refresh", BrandButton::Kind::Secondary));
    // The header without actions sets the reference: a button beside the title may make its row
    // taller, but must not push the subtitle down.
    const int expected = gap(plain);
    EXPECT_LE(expected, 4) << "the title block's spacing is 3";
    EXPECT_EQ(gap(withButton), expected);
    EXPECT_EQ(gap(stacked), expected);
}

TEST(WrappedLabels, anEmptyStateKeepsItsActionsAtOneDistanceUnderTheMessage) {
    // The action becomes part of the empty state's widget tree and goes with it when this returns,
    // so each call needs an action of its own.
    const auto distance = [](QWidget* action) {
        EmptyState state("tray", "No sessions found",
                         "Vellumtide looks where Codex, Claude Code and Cursor keep their sessions. Use one of them, "
                         "then refresh.",
                         action);
        state.resize(900, 500);
        state.show();
        settle();
        // Takes the last label found among the children, so this relies on the message being the
        // last QLabel of the empty state. A label added after it would shift the measurement.
        const QWidget* message = state.findChildren<QLabel*>().back();
        return action->mapTo(&state, QPoint(0, 0)).y() - message->geometry().bottom();
    };
    auto* pair = new QWidget;
    auto* row = new QHBoxLayout(pair);
    // A container's default margins would add to the measured distance and make the pair look
    // lower than the single button.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new BrandButton("Refresh", BrandButton::Kind::Primary));
    row->addWidget(new BrandButton("Open Sources", BrandButton::Kind::Secondary));
    EXPECT_EQ(distance(pair), distance(new BrandButton("Clear search", BrandButton::Kind::Secondary)));
}

// Every platform shows something where its mark goes: its logo, or where it
// has none its symbol.
TEST(PlatformMarks, everyPlatformDrawsALogoOrItsSymbol) {
    std::vector<Platform> all(Platform::mac().begin(), Platform::mac().end());
    all.insert(all.end(), Platform::browser().begin(), Platform::browser().end());
    for (const Platform& platform : all) {
        SCOPED_TRACE(platform.key.toStdString());
        QImage image(30, 30, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        PlatformLogo::paintMark(painter, QRectF(0, 0, 30, 30), platform.key, Qt::black);
        painter.end();
        // Counts pixels more than half opaque. Of the 900 in the image over 30 are needed, so a
        // few faint or stray ones do not pass for a mark.
        int ink = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) ink += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(ink, 30) << (PlatformLogo::path(platform.key) ? "logo" : "symbol");
        // Without a logo the mark depends on the platform's symbol, and a name missing from the
        // symbol table would draw nothing.
        if (!PlatformLogo::path(platform.key)) {
            EXPECT_TRUE(Symbols::contains(platform.symbol));
        }
    }
}

TEST(SymbolGlyphs, theSidebarSymbolHasItsNarrowPaneOnTheLeft) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::draw(painter, QRectF(0, 0, 40, 40), "sidebar.left", 36, Qt::black);
    painter.end();
    // The narrow pane is split into stacked blocks, the wide one is solid:
    // the left half changes between ink and gaps more often going down.
    const auto changes = [&](int x) {
        int count = 0;
        for (int y = 1; y < 40; ++y)
            count += (qAlpha(image.pixel(x, y)) > 128) != (qAlpha(image.pixel(x, y - 1)) > 128) ? 1 : 0;
        return count;
    };
    int left = 0;
    int right = 0;
    // Takes the busiest column of each half, leaving out the outer edges and the middle, so that
    // the outline and the divider between the panes do not decide the result.
    for (int x = 6; x < 18; ++x) left = std::max(left, changes(x));
    for (int x = 22; x < 34; ++x) right = std::max(right, changes(x));
    EXPECT_GT(left, right);
}

TEST(SpringMotion, settlesWithoutOvershootOnItsEnd) {
    const QEasingCurve curve = SpringEasing::curve();
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0), 0);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1);
    qreal previous = 0;
    // Sampled in hundredths: values that never fall and never exceed 1 rule out both a bounce back
    // and an overshoot.
    for (int i = 1; i <= 100; ++i) {
        const qreal v = curve.valueForProgress(i / 100.0);
        EXPECT_GE(v, previous);
        EXPECT_LE(v, 1.0);
        previous = v;
    }
    EXPECT_EQ(SpringEasing::duration(200), 300);
}

TEST(SpringMotion, aRevealedPaneGrowsFromNothingAndFadesIn) {
    // Builds a closed pane around content of a fixed height of 80, in a host with room to spare.
    // The host owns the pane, so the returned pointer is valid only as long as the host lives.
    const auto makePane = [](QWidget& host) {
        auto* layout = new QVBoxLayout(&host);
        auto* content = new QWidget;
        content->setFixedHeight(80);
        auto* pane = new RevealPane(content, false);
        layout->addWidget(pane);
        layout->addStretch(1);
        host.resize(300, 300);
        host.show();
        settle();
        return pane;
    };
    {
        QWidget host;
        RevealPane* pane = makePane(host);
        EXPECT_FALSE(pane->isVisible());
        pane->setOpen(true);
        EXPECT_EQ(pane->height(), 80) << "reduced motion opens at once";
    }
    // Declared after the first block, so that block ran with reduced motion, while everything
    // below is animated.
    test::FullMotion motion;
    QWidget host;
    RevealPane* pane = makePane(host);
    pane->setOpen(true);
    // The window from 0.2 to 0.9 is wide so that some frame lands inside it even at a low frame
    // rate. No events run between this wait and the two height checks, so the pane is still partly
    // open when they read it.
    ASSERT_TRUE(waitFor([&] { return pane->openness() > 0.2 && pane->openness() < 0.9; }));
    EXPECT_GT(pane->height(), 0);
    EXPECT_LT(pane->height(), 80);
    // An exact comparison works here because the animation has to finish on its end value itself,
    // not just close to it.
    ASSERT_TRUE(waitFor([&] { return pane->openness() == 1.0; }));
    EXPECT_EQ(pane->height(), 80);
    pane->setOpen(false);
    // The pane is hidden only once closing has finished, so waiting for that also waits out the
    // animation before the height is read.
    ASSERT_TRUE(waitFor([&] { return !pane->isVisible(); }));
    EXPECT_EQ(pane->height(), 0);
}

}  // namespace
}  // namespace vt
