// The Sources page as a widget: cards follow the model and the disk, the
// switches write the model, the buttons go where they say, the store links go
// through the desktop's gate, and the page in both appearances.
#include "sources/SourcesView.h"

#include "app/screens/OnPaper.h"
#include "app/screens/ScreenShots.h"
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "app/support/RecordingDesktop.h"
#include "model/AppModel.h"
#include "sources/BrowserSourceCard.h"
#include "sources/ExtensionStores.h"
#include "sources/MacSourceCard.h"
#include "sources/StoreLink.h"
#include "theme/Badge.h"
#include "theme/BrandButton.h"
#include "theme/SwitchToggle.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::ModelHarness;
using test::OnPaper;
using test::RecordingDesktop;

// The view is declared last, so it is destroyed before the harness whose model it uses. The model
// reference is bound once: restarting the harness would replace the AppModel and leave the
// reference dangling, so tests built on this struct keep the one model.
struct SourcesPage {
    ModelHarness harness;
    AppModel& model = harness.model();
    std::unique_ptr<SourcesView> view;

    // Codex is switched on like the other two but gets no folder, which gives the tests a source
    // that is enabled and absent.
    SourcesPage() {
        fs::create_directories(harness.home() / ".claude/projects");  // empty: found, with 0 sessions
        fs::create_directories(harness.home() / ".cursor/subagents");  // projects missing, subagents there
        model.setEnabledSources({SessionSource::codex, SessionSource::claudeCode, SessionSource::cursor});
        ModelHarness::settle();
    }
    SourcesView& open() {
        view = std::make_unique<SourcesView>(model);
        view->resize(960, 900);
        view->show();
        EXPECT_TRUE(ModelHarness::waitUntil([&] { return view->foldersKnown(); }));
        settle();
        return *view;
    }
    // Needs an open view. Model changes are delivered first and presentNow() then draws them. The
    // folders are awaited again in case drawing started another look at the disk, and a last round
    // delivers what is left.
    void settle() {
        ModelHarness::settle();
        QCoreApplication::processEvents();
        view->presentNow();
        EXPECT_TRUE(ModelHarness::waitUntil([&] { return view->foldersKnown(); }));
        ModelHarness::settle();
        QCoreApplication::processEvents();
    }
    // Null when no local card has this source. Tests hold the pointer across settle(), so a card
    // has to survive a redraw as the same object.
    MacSourceCard* card(SessionSource source) const {
        for (MacSourceCard* card : view->localCards())
            if (card->source() == source) return card;
        return nullptr;
    }
    BrowserSourceCard* site(const QString& key) const {
        for (BrowserSourceCard* card : view->browserCards())
            if (card->key() == key) return card;
        return nullptr;
    }
};

TEST(SourcesViewTest, CardsShowTheFoldersTheBadgesAndWhatCanBeDone) {
    SourcesPage page;
    page.open();
    // Asserted rather than expected, as the next lines index the list. With Codex first and Cursor
    // last, Claude Code can only be the middle card.
    ASSERT_EQ(page.view->localCards().size(), 3u);
    EXPECT_EQ(page.view->localCards()[0]->source(), SessionSource::codex);
    EXPECT_EQ(page.view->localCards()[2]->source(), SessionSource::cursor);

    struct Case {
        SessionSource source;
        QString badge;
        QString folders;
        bool show;
    };
    // Cursor lists both of its folders though only the second exists, and that one is enough to
    // enable its show button. Claude Code's empty folder counts as found, so its badge reads "0
    // sessions" and not "Not found on this computer".
    const Case cases[] = {
        {SessionSource::codex, "Not found on this computer", "~/.codex/sessions", false},
        {SessionSource::claudeCode, "0 sessions", "~/.claude/projects", true},
        {SessionSource::cursor, "0 sessions", "~/.cursor/projects\n~/.cursor/subagents", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badge.toStdString());
        MacSourceCard* card = page.card(c.source);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->badge()->text(), c.badge);
        EXPECT_FALSE(card->badge()->isHidden());
        EXPECT_EQ(card->folders()->text(), c.folders);
        EXPECT_EQ(card->showButton()->isEnabled(), c.show);
        // Holds for Codex too: having no folder does not disable this button, while switching the
        // source off does.
        EXPECT_TRUE(card->viewButton()->isEnabled());
        EXPECT_TRUE(card->toggle()->isChecked());
    }
}

TEST(SourcesViewTest, TheSwitchWritesTheModelAndTheCardFollows) {
    SourcesPage page;
    page.open();
    MacSourceCard* claude = page.card(SessionSource::claudeCode);
    QTest::mouseClick(claude->toggle(), Qt::LeftButton);
    // Read straight after the click with no settling, so the switch has to write the model
    // synchronously.
    EXPECT_FALSE(page.model.enabledSources().contains(SessionSource::claudeCode));
    EXPECT_NE(page.harness.settingsText().find("enabledSources"), std::string::npos);
    page.settle();
    EXPECT_EQ(claude->badge()->text(), QStringLiteral("Off"));
    EXPECT_FALSE(claude->viewButton()->isEnabled());
    EXPECT_TRUE(claude->showButton()->isEnabled()) << "the folder is still there";
    // The target is compared, not the opacity on screen, so the result doesn't depend on how far a
    // fade has got.
    EXPECT_DOUBLE_EQ(claude->targetOpacity(), 0.7);

    QTest::mouseClick(claude->toggle(), Qt::LeftButton);
    EXPECT_TRUE(page.model.enabledSources().contains(SessionSource::claudeCode));
}

TEST(SourcesViewTest, ViewSessionsFiltersThenOpensTheSessionsPage) {
    SourcesPage page;
    page.open();
    // Codex has no folder: its sessions page still opens, filtered and empty.
    QTest::mouseClick(page.card(SessionSource::codex)->viewButton(), Qt::LeftButton);
    EXPECT_EQ(page.model.sessionSourceFilter(), SessionSource::codex);
    EXPECT_EQ(page.model.section(), SidebarItem::sessions);
}

TEST(SourcesViewTest, ShowInFolderRevealsTheFirstFolderThatExistsAtTheClick) {
    // Declared before the page, so it is destroyed after it and is still in place while the page
    // closes.
    RecordingDesktop desktop;
    SourcesPage page;
    page.open();
    QTest::mouseClick(page.card(SessionSource::cursor)->showButton(), Qt::LeftButton);
    // The folder is tested after the click returns, so the request arrives later. It must have
    // arrived before shown[0] is read.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !desktop.shown.empty(); }));
    EXPECT_EQ(desktop.shown[0], std::vector<fs::path>{page.harness.home() / ".cursor/subagents"});

    // Gone since the card was drawn: nothing happens.
    fs::remove_all(page.harness.home() / ".claude");
    QTest::mouseClick(page.card(SessionSource::claudeCode)->showButton(), Qt::LeftButton);
    // When nothing should happen there is no result to wait for, so the pools and the event queue
    // are drained before checking that the count is still the 1 from Cursor.
    ModelHarness::settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.shown.size(), 1u);
}

TEST(SourcesViewTest, BrowserCardsCountLoadedSubmissionsAndStoreLinksGoThroughTheGate) {
    RecordingDesktop desktop;
    SourcesPage page;
    page.open();
    EXPECT_TRUE(page.site("chatgpt")->sentBadge()->isHidden()) << "nothing loaded yet";

    std::vector<Submission> submissions = test::seed::submissions(4);
    for (size_t i = 0; i < 3; ++i) submissions[i].source = "chatgpt";
    // The fourth belongs to another source: the ChatGPT badge must read 3 and not 4, and
    // claude_code must not count towards the claude_chat card.
    submissions[3].source = "claude_code";
    page.model.setSubmissions(submissions);
    page.model.setSubmissionsHasMore(false);
    page.settle();
    EXPECT_EQ(page.site("chatgpt")->sentBadge()->text(), QStringLiteral("3 sent"));
    EXPECT_TRUE(page.site("claude_chat")->sentBadge()->isHidden());
    // With more still to load, the 3 is only a lower bound, hence the plus sign.
    page.model.setSubmissionsHasMore(true);
    page.settle();
    EXPECT_EQ(page.site("chatgpt")->sentBadge()->text(), QStringLiteral("3+ sent"));

    QTest::mouseClick(page.site("gemini")->submissionsButton(), Qt::LeftButton);
    EXPECT_EQ(page.model.section(), SidebarItem::submissions);

    QTest::mouseClick(page.view->chromeLink(), Qt::LeftButton);
    QTest::mouseClick(page.view->firefoxLink(), Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(desktop.opened[0], ExtensionStores::chrome().toString(QUrl::FullyEncoded));
    EXPECT_EQ(desktop.opened[1], ExtensionStores::firefox().toString(QUrl::FullyEncoded));
    // An invalid URL turns into an empty string, which could let the comparison above pass on two
    // empty values.
    EXPECT_TRUE(ExtensionStores::chrome().isValid());
    EXPECT_EQ(page.view->chromeLink()->toolTip(), QStringLiteral("Opens the Chrome Web Store page"));
    EXPECT_EQ(page.view->firefoxLink()->toolTip(), QStringLiteral("Opens the Firefox Add-ons page"));
}

TEST(SourcesViewTest, APageClosedWhileItLooksAtTheDiskDoesNothingMore) {
    RecordingDesktop desktop;
    SourcesPage page;
    page.open();
    // No events are processed between this click and the reset, so the answer can only be
    // delivered once the view is gone.
    QTest::mouseClick(page.card(SessionSource::cursor)->showButton(), Qt::LeftButton);
    page.view.reset();  // gone before the folder test came back
    ModelHarness::settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop.shown.empty());

    // Closes a view straight after construction, when a disk look it started may still be running.
    // There is nothing to compare: the test is that draining the late results does no harm.
    auto view = std::make_unique<SourcesView>(page.model);
    view.reset();
    ModelHarness::settle();
    QCoreApplication::processEvents();
}

// page.view stays null here, so the page's own settle() and card() can't be used. The pictures are
// taken of views built in the callbacks.
TEST(SourcesViewTest, ScreenshotsInBothAppearances) {
    SourcesPage page;
    page.model.setRows({test::seed::row(page.harness.home() / ".claude/projects/a/one.jsonl", SessionRow::State::ready())});
    std::vector<Submission> submissions = test::seed::submissions(3);
    for (auto& submission : submissions) submission.source = "chatgpt";
    page.model.setSubmissions(submissions);
    page.model.setEnabledSources({SessionSource::claudeCode, SessionSource::cursor});
    ModelHarness::settle();
    test::renderBoth(QStringLiteral("sources"), QSize(960, 1180), [&]() -> QWidget* {
        auto* view = new SourcesView(page.model);
        ModelHarness::waitUntil([&] { return view->foldersKnown(); });
        return new OnPaper(view);
    });
    test::renderBoth(QStringLiteral("sources-narrow"), QSize(640, 1500), [&]() -> QWidget* {
        auto* view = new SourcesView(page.model);
        ModelHarness::waitUntil([&] { return view->foldersKnown(); });
        return new OnPaper(view);
    });
}

}  // namespace
}  // namespace vt
