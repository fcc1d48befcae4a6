// The "Upload chats" page as a widget: guides and chips, a real export
// dropped onto the zone and two of its conversations sent to the fake
// service, drops that carry no file, the page while sending, the problem
// card's links, the search over a large export, and every step on screen.
#include "chats/UploadChatsView.h"

#include "app/screens/OnPaper.h"
#include "app/screens/ScreenShots.h"
#include "app/support/HeldChatReader.h"
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "app/support/ReplyGate.h"
#include "app/support/RecordingDesktop.h"
#include "chats/AppChip.h"
#include "theme/ClampedLabel.h"
#include "chats/ConfirmStep.h"
#include "chats/ConversationDelegate.h"
#include "chats/ConversationList.h"
#include "chats/ConversationListModel.h"
#include "chats/DropZone.h"
#include "chats/ExportGuideCard.h"
#include "chats/IconLabel.h"
#include "chats/ProblemCard.h"
#include "chats/StepBlock.h"
#include "chats/WebTextLink.h"
#include "model/AppModel.h"
#include "support/FakeUploads.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/CheckBox.h"
#include "theme/PageHeader.h"
#include "support/RealFixtures.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QToolTip>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::ModelHarness;
using test::OnPaper;
using test::RecordingDesktop;

// Resolved once at program start. The tests that use it begin with VT_REQUIRE_REAL_FIXTURES.
const fs::path kRealChatGpt = test::realFixtures() / "chatgpt";

// Builds a row from its index alone, so calling it again with the same index gives an equal row.
// Titles with "Lisbon" fall on multiples of 7 and empty previews on multiples of 3; the expected
// search counts below depend on this pattern.
ChatRow conversation(int i, int64_t messages = 6, std::vector<std::string> flags = {}) {
    ChatRow row;
    row.key = std::to_string(i) + ":c" + std::to_string(i);
    row.platform = "chatgpt";
    row.title = i % 7 == 0 ? "Planning a trip to Lisbon " + std::to_string(i) : "Conversation " + std::to_string(i);
    row.preview = i % 3 == 0 ? "" : "How do I read a large file in chunks? (" + std::to_string(i) + ")";
    row.updatedAt = "2026-03-14T09:00:00Z";
    row.stats = ChatRow::Stats{messages, 3, i % 4, 1800};
    row.flags = std::move(flags);
    row.jsonl = "{\"conversation\":" + std::to_string(i) + "}\n";
    row.filename = "chatgpt-c" + std::to_string(i) + ".jsonl";
    return row;
}

std::vector<ChatRow> conversations(int count) {
    std::vector<ChatRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back(conversation(i));
    return rows;
}

// The member order matters: the harness must exist before the reference to its model is bound, and
// members are destroyed in reverse, so the page goes before the model it shows.
struct UploadPage {
    ModelHarness harness;
    AppModel& model = harness.model();
    std::unique_ptr<UploadChatsView> view;

    explicit UploadPage(ModelHarness::Options options = {}) : harness(std::move(options)) {}

    // Can be called again for another visit with the same model. The new page is built before the
    // old one is released, so a test that wants the visits apart resets the view first.
    UploadChatsView& open(QSize size = {900, 900}) {
        view = std::make_unique<UploadChatsView>(model);
        view->resize(size);
        view->show();
        settle();
        return *view;
    }
    // The page does not show a model change at once. Queued events are delivered first and the
    // page is then told to present itself, so call this between changing the model and looking at
    // widgets. It also works before a page is open.
    void settle() {
        QCoreApplication::processEvents();
        if (view) view->presentNow();
    }
    // Needs an open page; there is no check for a missing view.
    ConversationList& list() const { return *view->conversationList(); }
};

// A synthetic drag of these URLs onto the drop zone; true when it was taken.
bool dropOn(DropZone* zone, const QList<QUrl>& urls, const QString& text = {}) {
    // The data gets a list of addresses only when there are some, so a drag of plain text carries
    // no address format at all.
    QMimeData data;
    if (!urls.isEmpty()) data.setUrls(urls);
    if (!text.isEmpty()) data.setText(text);
    const QPoint at = zone->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    // Qt sends no drop to a widget that refused the drag on entry, so the helper stops here too
    // and a refusal on entry counts as not taken.
    if (!enter.isAccepted()) return false;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_TRUE(zone->dropping());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &drop);
    EXPECT_FALSE(zone->dropping());
    return drop.isAccepted();
}

// visualRect answers in the viewport's coordinates, so the click goes to the viewport and not to
// the list view around it.
void clickRow(QListView* view, int row) {
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

TEST(UploadChatsViewTest, GuidesLoadOnceAndTheChipsChooseTheGuide) {
    RecordingDesktop desktop;
    // The options are copied into the page along with the function, so the count sits behind a
    // shared pointer that all copies reach. It is atomic so that the function may run on another
    // thread.
    auto asked = std::make_shared<std::atomic<int>>(0);
    ModelHarness::Options options;
    options.chatGuides = [asked] {
        ++*asked;
        return ExportGuide::all();
    };
    UploadPage page(options);
    page.open();
    // Closing the page while its model lives on makes the next open a second visit, which is what
    // the count of one is about.
    page.view.reset();
    page.open();
    EXPECT_EQ(asked->load(), 1) << "later visits use the guides the model holds";

    const auto& chips = page.view->chips();
    ASSERT_EQ(chips.size(), ExportGuide::all().size());
    EXPECT_EQ(chips[0]->platform(), QStringLiteral("claude_chat"));
    EXPECT_TRUE(chips[1]->selected()) << "the initial platform is chatgpt, the second chip";
    EXPECT_FALSE(chips[0]->selected());
    EXPECT_EQ(page.view->step(2)->heading(), QStringLiteral("Export your conversations from ChatGPT"));
    // isVisibleTo asks whether the step would show if the page did, so the answer does not depend
    // on the state of the window itself.
    EXPECT_FALSE(page.view->step(4)->isVisibleTo(page.view.get()));
    EXPECT_FALSE(page.view->startOverButton()->isVisibleTo(page.view.get()));

    QTest::mouseClick(chips[0], Qt::LeftButton);
    page.settle();
    // The click goes through the model: the chip changes the platform there, and the page takes
    // its heading and guide from it.
    EXPECT_EQ(page.model.chatPlatform(), "claude_chat");
    EXPECT_TRUE(page.view->chips()[0]->selected());
    EXPECT_EQ(page.view->step(2)->heading(), QStringLiteral("Export your conversations from Claude"));
    ASSERT_TRUE(page.view->guideCard());
    ASSERT_TRUE(page.view->guideCard()->openButton());
    QTest::mouseClick(page.view->guideCard()->openButton(), Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 1u);
    // Compared with the guide that the card itself holds, so the test keeps working when the
    // guide's address changes.
    EXPECT_EQ(desktop.opened[0], QString::fromStdString(page.view->guideCard()->guide().open.href));
}

// No chip leaves its mark's place empty: a platform without a logo shows
// its symbol there.
TEST(UploadChatsViewTest, EveryAppChipShowsAMarkBesideItsName) {
    UploadPage page;
    page.open();
    const auto& chips = page.view->chips();
    ASSERT_FALSE(chips.empty());
    for (AppChip* chip : chips) {
        SCOPED_TRACE(chip->platform().toStdString());
        // The initially selected chip is reset too, so that each mark is measured in the same
        // unselected look.
        chip->setSelected(false);
        const QImage image = chip->grab().toImage();
        // The mark's place: 15 px square after the 10 px inset, centred.
        const int top = (image.height() - 15) / 2;
        // Counts pixels darker than mid-grey. An image 30 px high gives a top of 7, so rows 7 to
        // 21 and columns 10 to 24 are looked at: 225 pixels, of which more than 15 must be dark.
        // The positions are image pixels and fit a device pixel ratio of 1.
        int ink = 0;
        for (int y = top; y < top + 15; ++y)
            for (int x = 10; x < 25; ++x)
                ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        EXPECT_GT(ink, 15);
    }
}

TEST(UploadChatsViewTest, WithoutGuidesStepOneIsEmptyAndStepThreeKeepsItsNumber) {
    ModelHarness::Options options;
    options.chatGuides = [] { return std::vector<ExportGuide>{}; };
    UploadPage page(options);
    page.open();
    EXPECT_TRUE(page.view->chips().empty());
    EXPECT_FALSE(page.view->step(2)->isVisibleTo(page.view.get()));
    // Step numbers are fixed, not counted from the visible steps, so hiding step 2 does not turn
    // step 3 into step 2.
    EXPECT_EQ(page.view->step(3)->number(), 3);
    EXPECT_TRUE(page.view->step(3)->isVisibleTo(page.view.get()));
}

TEST(UploadChatsViewTest, ARealExportDroppedOnTheZoneIsReadAndTwoConversationsAreSent) {
    VT_REQUIRE_REAL_FIXTURES();
    ModelHarness::Options options;
    // This case runs the whole way to the upload, so it needs the fake service and a signed-in
    // account; tests that stop short of sending do without both.
    options.service = true;
    options.signedIn = true;
    UploadPage page(options);
    test::FakeUploads uploads(page.harness.service());
    page.open();

    const fs::path first = kRealChatGpt / "openwebui-importer/gpt_example.json";
    const fs::path second = kRealChatGpt / "librechat/chatgpt-tree.json";
    ASSERT_TRUE(fs::exists(first)) << first;
    const QList<QUrl> urls = {QUrl::fromLocalFile(QString::fromStdString(first.string())),
                              QUrl(QStringLiteral("https://example.com/not-a-file.json")),
                              QUrl::fromLocalFile(QString::fromStdString(second.string()))};
    // One local file is enough for the zone to take the drag. The web address between the two
    // files is dropped later, when the names are collected, whereas a drag holding nothing but a
    // web address is refused on entry.
    ASSERT_TRUE(dropOn(page.view->dropZone(), urls));
    EXPECT_EQ(page.model.chatFileNames(), (std::vector<QString>{"gpt_example.json", "chatgpt-tree.json"}))
        << "the address that is not a file is left out";
    // The read goes on after the drop has returned, so the rows may be looked at only once the
    // reading flag has fallen and the page has been settled.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !page.model.chatReading(); }));
    page.settle();
    ASSERT_GE(page.model.chatRows().size(), 2u) << page.model.chatError().value_or(QString()).toStdString();
    EXPECT_EQ(page.view->dropZone()->mainLine()->text(), QStringLiteral("gpt_example.json, chatgpt-tree.json"));
    EXPECT_TRUE(page.view->startOverButton()->isVisibleTo(page.view.get()));
    EXPECT_TRUE(page.view->step(4)->isVisibleTo(page.view.get()));

    QListView* listView = page.list().view();
    // The two clicks below need rows 0 and 1 to exist in the list, not just in the model.
    ASSERT_GE(page.list().listModel()->rowCount(), 2);
    clickRow(listView, 0);
    clickRow(listView, 1);
    page.settle();
    ASSERT_EQ(page.model.chatSelection().size(), 2u);
    EXPECT_EQ(page.list().selectedLabel()->text(), QStringLiteral("2 selected · up to 50 at a time"));

    ConfirmStep* confirm = page.view->confirmStep();
    EXPECT_EQ(confirm->sendButton()->text(), QStringLiteral("Send 2"));
    EXPECT_FALSE(confirm->sendButton()->isEnabled()) << "not before the review is confirmed";
    // Two rows are ticked already, so the review is the last condition missing.
    QTest::mouseClick(confirm->reviewedBox(), Qt::LeftButton);
    page.settle();
    EXPECT_TRUE(page.model.chatReviewed());
    ASSERT_TRUE(confirm->sendButton()->isEnabled());

    QTest::mouseClick(confirm->sendButton(), Qt::LeftButton);
    page.settle();
    // Checked before the wait below lets the uploads finish; this is the state between the click
    // and the last reply.
    EXPECT_TRUE(page.model.chatSending());
    EXPECT_EQ(confirm->sendButton()->text(), QStringLiteral("Sending…"));
    EXPECT_FALSE(page.view->dropZone()->chooseButton()->isEnabled());
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !page.model.chatSending(); }));
    page.settle();

    // Each conversation goes up as an upload of its own, so two ticks make two.
    EXPECT_EQ(uploads.uploads().size(), 2u);
    for (int row = 0; row < 2; ++row) {
        const auto drawn = page.list().listModel()->row(row);
        EXPECT_EQ(drawn.status.text, QStringLiteral("Sent")) << row;
        EXPECT_TRUE(drawn.dimmed);
    }
    // Success empties the selection, which takes the count off the button and disables it. The
    // review tick stays, so the disabled button here comes from the empty selection alone.
    EXPECT_TRUE(page.model.chatSelection().empty());
    EXPECT_EQ(confirm->sendButton()->text(), QStringLiteral("Send"));
    EXPECT_FALSE(confirm->sendButton()->isEnabled());
    EXPECT_TRUE(confirm->reviewedBox()->isChecked());
    ASSERT_TRUE(page.model.toast());
    EXPECT_EQ(page.model.toast()->message, QStringLiteral("Sent 2 conversations. They show under Submissions."));

    // Sent rows can no longer be ticked.
    clickRow(listView, 0);
    EXPECT_TRUE(page.model.chatSelection().empty());
}

TEST(UploadChatsViewTest, DragsWithoutFileLocationsAreNotTaken) {
    UploadPage page;
    page.open();
    DropZone* zone = page.view->dropZone();
    // Text without any address fails on entry, so no highlight appears that would have to be taken
    // back.
    EXPECT_FALSE(dropOn(zone, {}, QStringLiteral("just some text")));
    EXPECT_FALSE(zone->dropping());
    EXPECT_FALSE(dropOn(zone, {QUrl(QStringLiteral("https://example.com/export.zip"))}));
    // Gives a read that had been started by mistake time to show itself before the model is
    // checked.
    ModelHarness::settle();
    EXPECT_TRUE(page.model.chatFileNames().empty());
    EXPECT_FALSE(page.model.chatReading());
    EXPECT_EQ(zone->mainLine()->text(), QStringLiteral("Drop the export here"));
}

TEST(UploadChatsViewTest, TheChooserPicksFilesAndItsChoiceIsRead) {
    VT_REQUIRE_REAL_FIXTURES();
    RecordingDesktop desktop;
    UploadPage page;
    page.open();
    // An empty choice is what a cancelled dialog returns. The title recorded below proves that the
    // dialog was asked for all the same.
    desktop.chosen = {};
    QTest::mouseClick(page.view->dropZone()->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(desktop.chooserTitle, QStringLiteral("Choose your chat export"));
    EXPECT_TRUE(page.model.chatFileNames().empty()) << "cancelled: nothing happens";

    desktop.chosen = {kRealChatGpt / "librechat/chatgpt-tree.json"};
    QTest::mouseClick(page.view->dropZone()->chooseButton(), Qt::LeftButton);
    // Waits for rows rather than for the reading flag to fall, since the flag is also down before
    // a read has begun.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !page.model.chatRows().empty(); }));
    EXPECT_EQ(page.model.chatFileNames(), std::vector<QString>{"chatgpt-tree.json"});
}

TEST(UploadChatsViewTest, WhileAnExportIsReadSendWaitsAndSaysWhy) {
    UploadPage page;
    // The model is filled before the page exists, so this also checks that a new page picks up the
    // state it finds.
    page.model.setChatRows(conversations(3));
    // A ticked row and the review together enable Send, which leaves the read as the one thing
    // that can disable it below.
    page.model.toggleChat(page.model.chatRows()[0]);
    page.model.setChatReviewed(true);
    page.open();
    ConfirmStep* confirm = page.view->confirmStep();
    ASSERT_TRUE(confirm->sendButton()->isEnabled());
    EXPECT_FALSE(confirm->sendReason()->isVisibleTo(page.view.get()));

    // The flag is set by hand and no reader runs, so the test decides exactly when the read begins
    // and ends.
    page.model.setChatReading(true);
    page.settle();
    EXPECT_FALSE(confirm->sendButton()->isEnabled());
    EXPECT_TRUE(confirm->sendReason()->isVisibleTo(page.view.get()));
    EXPECT_EQ(confirm->sendReason()->text(), QStringLiteral("Wait until the export has been read, then send."));

    // The tick and the review outlast the read in this case, so Send comes back without another
    // click.
    page.model.setChatReading(false);
    page.settle();
    EXPECT_TRUE(confirm->sendButton()->isEnabled());
    EXPECT_FALSE(confirm->sendReason()->isVisibleTo(page.view.get()));
}

TEST(UploadChatsViewTest, WhileSendingTheZoneStartOverSelectAllAndRowClicksRest) {
    UploadPage page;
    page.model.setChatRows(conversations(5));
    // Ticked before sending starts, because row clicks have no effect afterwards.
    page.model.toggleChat(page.model.chatRows()[0]);
    page.model.setChatSending(true);
    page.open();
    EXPECT_FALSE(page.view->dropZone()->chooseButton()->isEnabled());
    EXPECT_FALSE(page.view->dropZone()->accepting());
    // The zone refuses the drag on entry, so no drop event follows and the path is never opened.
    EXPECT_FALSE(dropOn(page.view->dropZone(), {QUrl::fromLocalFile(QStringLiteral("/tmp/x.zip"))}));
    EXPECT_FALSE(page.view->startOverButton()->isEnabled());
    EXPECT_TRUE(page.view->startOverButton()->isVisibleTo(page.view.get()));
    EXPECT_FALSE(page.list().selectAllButton()->isEnabled());
    // Row 0 is ticked and row 1 is not, so the two clicks try both to take a tick away and to add
    // one.
    clickRow(page.list().view(), 0);
    clickRow(page.list().view(), 1);
    EXPECT_EQ(page.model.chatSelection().size(), 1u);
    EXPECT_TRUE(page.list().searchField()->isEnabled()) << "the search still works";

    page.model.setChatSending(false);
    page.settle();
    EXPECT_TRUE(page.view->startOverButton()->isEnabled());
    // Once sending has ended, starting over empties the model's rows, and with them go step 4 and
    // the button itself.
    QTest::mouseClick(page.view->startOverButton(), Qt::LeftButton);
    page.settle();
    EXPECT_TRUE(page.model.chatRows().empty());
    EXPECT_FALSE(page.view->step(4)->isVisibleTo(page.view.get()));
    EXPECT_FALSE(page.view->startOverButton()->isVisibleTo(page.view.get()));
}

TEST(UploadChatsViewTest, PressingSendKeepsThePageWhereItWas) {
    UploadPage page;
    page.model.setChatRows(conversations(5));
    page.model.toggleChat(page.model.chatRows()[0]);
    page.model.setChatReviewed(true);
    // The window is kept low so that the page is taller than it and has something to scroll.
    page.open({900, 500});
    QScrollBar* bar = page.view->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page must scroll for this case";
    bar->setValue(bar->maximum());
    BrandButton* send = page.view->confirmStep()->sendButton();
    ASSERT_TRUE(send->isEnabled());
    // A widget reports focus only in the active window, so the window is activated before Send is
    // given the focus.
    page.view->activateWindow();
    // The focus is the point of this case: when a focused widget is disabled, Qt moves the focus
    // on, and a scroll area follows the focus to its new widget. That would carry the page away
    // from the button just pressed.
    send->setFocus(Qt::MouseFocusReason);  // as the click that sends leaves it
    ASSERT_TRUE(send->hasFocus());

    page.model.setChatSending(true);  // what the click starts
    page.settle();
    EXPECT_FALSE(send->isEnabled());
    // The maximum is read again because the page's height may have changed; staying at the bottom
    // counts, not the old number.
    EXPECT_EQ(bar->value(), bar->maximum()) << "the list and its progress stay in view";
}

TEST(UploadChatsViewTest, TheProblemCardOffersOnlyCheckedLinksAndOpensThemAsHeld) {
    RecordingDesktop desktop;
    UploadPage page;
    page.open();
    // The second address is not a web address, so the card made below must offer a single link
    // although the model holds two.
    page.model.setChatLinks({{"conversations.zip", "https://claude.ai/export/a.zip?sig=1"},
                             {"trap.zip", "javascript:alert(1)"}});
    page.settle();
    EXPECT_FALSE(page.view->problemCard()) << "links show only with their message";

    page.model.setChatError(QStringLiteral("This export only lists where your conversations can be downloaded."));
    page.settle();
    ProblemCard* card = page.view->problemCard();
    ASSERT_TRUE(card);
    ASSERT_EQ(card->links().size(), 1u);
    EXPECT_EQ(card->links()[0]->text(), QStringLiteral("conversations.zip"));
    QTest::mouseClick(card->links()[0], Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 1u);
    // The query has to survive, since a download address may be worthless without it.
    EXPECT_EQ(desktop.opened[0], QStringLiteral("https://claude.ai/export/a.zip?sig=1"));

    page.model.setChatNote(QStringLiteral("2 conversations had no messages and were left out."));
    page.settle();
    EXPECT_TRUE(page.view->noteLine()->isVisibleTo(page.view.get()));
    // Taking the message away is enough to remove the card, whatever else the page is showing.
    page.model.setChatError(std::nullopt);
    page.settle();
    EXPECT_FALSE(page.view->problemCard());
}

TEST(UploadChatsViewTest, ClicksAndSelectAllFollowTheModelsRules) {
    UploadPage page;
    // Sixty rows, so that more than the limit of 50 remain after the short and the flagged row are
    // taken out.
    std::vector<ChatRow> rows = conversations(60);
    rows[0].stats.messages = 1;               // too short
    rows[1].flags = {"sexual content"};       // flagged
    page.model.setChatRows(rows);
    page.open();
    ConversationList& list = page.list();
    clickRow(list.view(), 0);
    EXPECT_TRUE(page.model.chatSelection().empty()) << "too short";
    clickRow(list.view(), 1);
    page.settle();
    EXPECT_EQ(page.model.chatSelection().size(), 1u) << "a flagged row can be ticked by a click";
    EXPECT_TRUE(page.view->confirmStep()->warning()->isVisibleTo(page.view.get()));

    // The search leaves 9 rows on screen while Select all still works on the model's rows: 60 less
    // one short and one flagged is 58, cut to 50.
    page.view->setSearch(QStringLiteral("Lisbon"));
    QTest::mouseClick(list.selectAllButton(), Qt::LeftButton);
    page.settle();
    EXPECT_EQ(page.model.chatSelection().size(), 50u) << "also rows the search hides";
    // The flagged row had been ticked by hand, so Select all replaces the selection instead of
    // adding to it, and the warning goes with the row.
    EXPECT_FALSE(page.model.chatSelection().contains(rows[1].key)) << "flagged rows drop out";
    EXPECT_FALSE(page.view->confirmStep()->warning()->isVisibleTo(page.view.get()));
    // The count names the conversations in the export, not the 9 that match the search.
    EXPECT_EQ(list.countLabel()->text(), QStringLiteral("60 conversations"));
    EXPECT_EQ(list.listModel()->rowCount(), 9);  // 0, 7, ..., 56
}

// The list lets go of the model's rows the moment they are replaced, not
// when the page next presents itself: a click arriving in between reaches
// no row of the new list by an old place (here one past its end), a search
// typed in between looks through the new rows, and the next presentation
// shows them.
TEST(UploadChatsViewTest, ReplacedConversationsAreLetGoAtOnce) {
    UploadPage page;
    page.model.setChatRows(conversations(6));
    page.open();
    ConversationList& list = page.list();
    ASSERT_EQ(list.listModel()->rowCount(), 6);
    // Remembers where row 5 was drawn, because after the change the list can no longer say.
    const QRect last = list.view()->visualRect(list.listModel()->index(5, 0));

    page.model.setChatRows(conversations(2));
    // Read without settling first: the old rows are already gone and the new ones have not been
    // presented yet.
    EXPECT_EQ(list.listModel()->rowCount(), 0);
    QTest::mouseClick(list.view()->viewport(), Qt::LeftButton, Qt::NoModifier, last.center());
    EXPECT_TRUE(page.model.chatSelection().empty());
    // A search typed in between looks through the new rows.
    page.view->setSearch(QStringLiteral("o"));
    EXPECT_EQ(list.listModel()->rowCount(), 2);
    page.view->setSearch(QString());
    page.settle();
    ASSERT_EQ(list.listModel()->rowCount(), 2);
    EXPECT_EQ(list.listModel()->chat(1).key, conversation(1).key);
}

TEST(UploadChatsViewTest, SearchFiltersThreeThousandConversationsAsTheUserTypes) {
    UploadPage page;
    page.model.setChatRows(conversations(3000));
    page.open({900, 900});
    ConversationList& list = page.list();
    EXPECT_EQ(list.listModel()->rowCount(), 500);
    EXPECT_TRUE(list.capNote()->isVisibleTo(page.view.get()));

    QLineEdit* field = list.searchField();
    field->setFocus();
    // Typed in small letters against titles with a capital C, so the match also relies on ignoring
    // case. The text is plain ASCII, which keeps the conversion to a Latin-1 key lossless.
    const QString typed = QStringLiteral("conversation 29");
    int stalls = 0;
    qint64 slowest = 0;
    // The time covers the key press and the events it sets off, so the filtering and whatever
    // redrawing is already due are both measured.
    for (const QChar c : typed) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(field, c.toLatin1());
        QCoreApplication::processEvents();
        const qint64 elapsed = timer.elapsed();
        slowest = std::max(slowest, elapsed);
        if (elapsed > 16) ++stalls;
    }
    // Counted and recorded, not asserted: a loaded machine can stall any
    // thread, so the speed itself is the benchmark's to judge (bench/chat-search).
    ::testing::Test::RecordProperty("keystrokes_over_16ms", stalls);
    ::testing::Test::RecordProperty("slowest_keystroke_ms", static_cast<int>(slowest));
    EXPECT_EQ(page.view->search(), typed);
    // "Conversation 29", "... 290"-"299", "... 2900"-"2999" (multiples of 7 carry another title).
    const auto shown = list.listModel()->shown();
    EXPECT_FALSE(shown.empty());
    for (int position : shown)
        EXPECT_NE(QString::fromStdString(page.model.chatRows()[static_cast<size_t>(position)].title)
                      .indexOf(QStringLiteral("Conversation 29")),
                  -1);
    // The numbers 29, 290 to 299 and 2900 to 2999 make 111; 15 of them are multiples of 7, which
    // leaves 96 matches, far below the cap of 500.
    EXPECT_FALSE(list.capNote()->isVisibleTo(page.view.get()));

    // The clear button that typing brings up is read by its name, not as an
    // unnamed icon.
    QToolButton* clear = nullptr;
    // QLineEdit creates its clear button internally and offers no getter for it, so it is looked
    // for among the children by type and visibility.
    for (QToolButton* button : field->findChildren<QToolButton*>())
        if (button->isVisibleTo(field)) clear = button;
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(clear)->text(QAccessible::Name), QStringLiteral("Clear search"));

    // Emptying the field in code has to bring the list back just as typing does, again cut at 500.
    field->clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(list.listModel()->rowCount(), 500);
}

// A reader that holds every read until the test opens the gate, then finds
// three conversations.
ModelHarness::Options gatedReader(const std::shared_ptr<test::ReplyGate>& gate) {
    // The reader blocks at the gate and ignores the stop token, so a test that starts a read must
    // open the gate or the read will not end. The function holds the gate by shared pointer, which
    // keeps it alive for as long as a read may need it.
    ModelHarness::Options options;
    options.readChats = [gate](const std::vector<fs::path>&, std::stop_token) {
        gate->pass();
        ChatRead read;
        read.ok = true;
        read.rows = conversations(3);
        return read;
    };
    return options;
}

// The tests that drop these paths use a reader of their own, so the files need not exist.
QList<QUrl> localUrls(const std::vector<std::string>& names) {
    QList<QUrl> urls;
    for (const auto& name : names) urls << QUrl::fromLocalFile(QStringLiteral("/tmp/vt-export/") + QString::fromStdString(name));
    return urls;
}

TEST(UploadChatsViewTest, WhileReadingTheZoneNamesTheFirstFileAndAnotherDropWaits) {
    auto gate = std::make_shared<test::ReplyGate>();
    UploadPage page(gatedReader(gate));
    page.open();
    DropZone* zone = page.view->dropZone();
    ASSERT_TRUE(dropOn(zone, localUrls({"a.json", "b.json", "c.md"})));
    // Once the reader has reached the gate the read is surely under way and cannot finish, so the
    // checks below do not depend on timing.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    page.settle();
    EXPECT_TRUE(zone->showsReading());
    EXPECT_EQ(zone->readingLine()->text(), QStringLiteral("Reading a.json…"));

    // The zone still takes the drop while reading; it is the model that turns it down, with a
    // message instead of a second read.
    ASSERT_TRUE(dropOn(zone, localUrls({"d.zip"})));
    page.settle();
    ASSERT_TRUE(page.view->problemCard());
    EXPECT_EQ(page.view->problemCard()->message(), QStringLiteral("Wait for this to finish, then add another file."));

    gate->open();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !page.model.chatReading(); }));
    page.settle();
    EXPECT_FALSE(zone->showsReading());
    // The refused "d.zip" is missing: it was neither queued nor added to the names of the first
    // drop.
    EXPECT_EQ(zone->mainLine()->text(), QStringLiteral("a.json, b.json, c.md"));
    EXPECT_FALSE(page.view->problemCard()) << "the read's outcome replaces the wait message";
    EXPECT_EQ(page.list().listModel()->rowCount(), 3);
}

// Every way out that the reading screen offers stops the read: the screen
// leaves its reading state at once, the reader is told to stop, what it still
// returns never shows, and the next read goes ahead as usual.
TEST(UploadChatsViewTest, LeavingTheReadingScreenStopsTheReadAndDropsItsOutcome) {
    struct WayOut {
        const char* name;
        std::function<void(UploadPage&)> leave;
        int rowsAfter;  // the conversations listed once the read is left
    };
    // Start over also clears the rows of the earlier read, hence 0; going to another page stops
    // the read but keeps the 2 rows that were there.
    const std::vector<WayOut> waysOut = {
        {"Start over", [](UploadPage& p) { p.view->startOverButton()->click(); }, 0},
        {"another page", [](UploadPage& p) { p.model.setSection(SidebarItem::sessions); }, 2},
    };
    for (const auto& way : waysOut) {
        SCOPED_TRACE(way.name);
        // Answers for one held path after a delay and for other paths promptly. The outcomes
        // differ in size, 7 rows late, 3 prompt and 2 from before, so a row count alone tells
        // which of them is on screen.
        auto reader = std::make_shared<test::HeldChatReader>();
        reader->held = "/tmp/vt-export/held.zip";
        reader->late.ok = true;
        reader->late.rows = conversations(7);
        reader->prompt.ok = true;
        reader->prompt.rows = conversations(3);
        ModelHarness::Options options;
        options.readChats = test::HeldChatReader::function(reader);
        UploadPage page(options);
        // The page must be the current section, or moving to another one would not count as
        // leaving it.
        page.model.setSection(SidebarItem::uploads);
        page.model.setChatRows(conversations(2));  // an earlier read's, so that "Start over" shows
        page.open();
        int lateShown = 0;
        // Listens to every change of the rows, so late rows are noticed even if something replaces
        // them before the final check.
        QObject::connect(&page.model, &AppModel::chatRowsChanged, page.view.get(), [&] {
            if (page.model.chatRows().size() == 7) ++lateShown;
        });

        ASSERT_TRUE(dropOn(page.view->dropZone(), localUrls({"held.zip"})));
        // Leaving is worth testing only when the reader is already at work, not while the read is
        // still waiting to start.
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return reader->heldStarted() == 1; }));
        page.settle();
        ASSERT_TRUE(page.view->dropZone()->showsReading());
        ASSERT_TRUE(page.view->startOverButton()->isVisible());

        way.leave(page);
        // Checked before the reader is known to have returned, so leaving may not wait for it.
        EXPECT_FALSE(page.model.chatReading()) << "usable at once";
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return reader->heldReturned() == 1; }));
        EXPECT_EQ(reader->stopsSeen(), 1);
        ModelHarness::settle();  // the stopped read's task resumes and drops its outcome
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !page.model.chatReading(); }));
        page.settle();
        EXPECT_FALSE(page.view->dropZone()->showsReading());
        EXPECT_EQ(lateShown, 0);
        EXPECT_EQ(page.list().listModel()->rowCount(), way.rowsAfter);
        // A read stopped by the user is not a failure, so no message is left behind.
        EXPECT_FALSE(page.view->problemCard());

        // This path is not the held one, so the reader answers promptly with its 3 rows. It shows
        // that the stopped read leaves nothing behind that blocks or spoils the next.
        ASSERT_TRUE(dropOn(page.view->dropZone(), localUrls({"next.zip"})));
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !page.model.chatReading(); }));
        page.settle();
        EXPECT_EQ(page.view->dropZone()->mainLine()->text(), QStringLiteral("next.zip"));
        EXPECT_EQ(page.list().listModel()->rowCount(), 3);
        EXPECT_EQ(lateShown, 0);
    }
}

TEST(UploadChatsViewTest, APageClosedDuringARead) {
    auto gate = std::make_shared<test::ReplyGate>();
    UploadPage page(gatedReader(gate));
    page.open();
    ASSERT_TRUE(dropOn(page.view->dropZone(), localUrls({"a.json"})));
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    // Only the widget goes; the section in the model stays as it is. Unlike moving to another
    // section, this does not stop the read.
    page.view.reset();  // the user left the page
    gate->open();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !page.model.chatReading(); }));
    EXPECT_EQ(page.model.chatRows().size(), 3u) << "the read belongs to the model and ends there";
    page.open();
    EXPECT_EQ(page.list().listModel()->rowCount(), 3) << "the next visit shows it";
}

// Leaves without dropping, the path that dropOn does not take: the highlight has to go out on the
// leave event alone.
TEST(UploadChatsViewTest, TheDragHighlightComesAndGoes) {
    UploadPage page;
    page.open();
    DropZone* zone = page.view->dropZone();
    QMimeData data;
    data.setUrls(localUrls({"a.zip"}));
    QDragEnterEvent enter(zone->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(zone->dropping());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(zone, &leave);
    EXPECT_FALSE(zone->dropping());
}

TEST(UploadChatsViewTest, OnlyNotSentExplainsItselfAndSpaceTicksTheCurrentRow) {
    UploadPage page;
    page.model.setChatRows(conversations(4));
    // The states are filed under the row's key, not its position, and are set before the page
    // opens so that the first presentation already shows them.
    page.model.setChatState(page.model.chatRows()[0].key, ChatSendState::failed("You've sent a lot today."));
    page.model.setChatState(page.model.chatRows()[1].key, ChatSendState::sent());
    page.open();
    ConversationList& list = page.list();
    QListView* view = list.view();
    auto* delegate = list.delegate();
    // The tip's text is global to the application. Starting with the row that has no tip means
    // that an empty text cannot be hiding one left over from the other row.
    for (int row : {1, 0}) {  // no tip over "Sent", then the reason over "Not sent"
        const auto drawn = list.listModel()->row(row);
        const QRect rowRect = view->visualRect(list.listModel()->index(row));
        // The delegate paints the status, so there is no widget to point at; its own geometry
        // gives the place to hover over.
        const QRect status = delegate->statusRect(rowRect, drawn.status);
        ASSERT_FALSE(status.isEmpty()) << row;
        // Item views handle tips in their viewport, so the event goes there, with the same point
        // given in viewport and in screen coordinates.
        QHelpEvent help(QEvent::ToolTip, status.center(), view->viewport()->mapToGlobal(status.center()));
        QCoreApplication::sendEvent(view->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), row == 0 ? QStringLiteral("You've sent a lot today.") : QString()) << row;
        QToolTip::hideText();
    }
    EXPECT_FALSE(list.listModel()->row(0).dimmed) << "a failed row can be ticked again";
    EXPECT_TRUE(list.listModel()->row(1).dimmed);

    view->setFocus();
    // Space acts on the current row, so one has to be current before the key is pressed. The
    // second press takes the same tick away again.
    view->setCurrentIndex(list.listModel()->index(2));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(page.model.chatSelection().contains(page.model.chatRows()[2].key));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(page.model.chatSelection().empty());
}

// ---- screenshots ---------------------------------------------------------

// Builds the page over paper, lays it out at size and scrolls to a step.
QWidget* shot(AppModel& model, QSize size, int scrollToStep = 0,
              const std::function<void(UploadChatsView&)>& prepare = {}) {
    auto* view = new UploadChatsView(model);
    auto* paper = new OnPaper(view);
    // Runs before the first layout, so a search or a drag set up here is part of the picture from
    // the start.
    if (prepare) prepare(*view);
    paper->resize(size);
    paper->show();
    // The first pass lays the page out and the second lets the presented content take its size.
    // The scrolling below measures positions and would miss the step if heights were still
    // changing.
    QCoreApplication::processEvents();
    view->presentNow();
    QCoreApplication::processEvents();
    // Steps count from 1, so 0 means that the page stays at its top.
    if (scrollToStep > 0) {
        view->scrollArea()->ensureWidgetVisible(view->step(scrollToStep), 0, 0);
        auto* bar = view->scrollArea()->verticalScrollBar();
        // Making the step visible may leave it at the lower edge, so the bar is then set by the
        // step's place in the scrolled content: a step at 640 gives 620, which leaves 20 px above
        // it. The bar limits values outside its range.
        bar->setValue(view->step(scrollToStep)->mapTo(view->scrollArea()->widget(), QPoint(0, 0)).y() - 20);
    }
    return paper;
}

// Within a block the shots share one model and each starts from the state the previous one left,
// so their order matters. A new block begins with a fresh page and model.
TEST(UploadChatsScreensTest, EveryStepInBothAppearances) {
    QStringList names;
    {
        UploadPage page;
        for (const auto& guide : ExportGuide::all()) {
            page.model.setChatPlatform(guide.platform);
            const QString name = QStringLiteral("chats-guide-") + QString::fromStdString(guide.platform);
            test::renderBoth(name, {900, 900}, [&] { return shot(page.model, {900, 900}); });
            names << name;
        }
    }
    {
        UploadPage page;
        // Set by hand with no read running, so the reading state holds still for both pictures.
        page.model.setChatReading(true);
        page.model.setChatFileNames({"chatgpt-export-2026-03-14.zip"});
        test::renderBoth("chats-reading", {900, 900}, [&] { return shot(page.model, {900, 900}, 3); });
        page.model.setChatReading(false);
        page.model.setChatError(QStringLiteral(
            "This Claude export only lists where your conversations can be downloaded. Download them, then add "
            "the files here."));
        page.model.setChatLinks({{"conversations-1.zip", "https://claude.ai/export/1.zip"},
                                 {"conversations-2.zip", "https://claude.ai/export/2.zip"}});
        page.model.setChatFileNames({"claude-export.json"});
        test::renderBoth("chats-problem", {900, 900}, [&] { return shot(page.model, {900, 900}, 3); });
        test::renderBoth("chats-dropping", {900, 900}, [&] {
            // Sends the entry of a drag without a drop or a leave, so the highlight is still on
            // when the picture is taken.
            return shot(page.model, {900, 900}, 3, [](UploadChatsView& v) {
                QMimeData data;
                data.setUrls(localUrls({"a.zip"}));
                QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(v.dropZone(), &enter);
            });
        });
        names << "chats-reading" << "chats-problem" << "chats-dropping";
    }
    {
        UploadPage page;
        // More than 500, so the note about the cap appears. The next lines give rows near the top
        // one oddity each: flags, too few messages, an unreadable date and a title too long for
        // its line.
        std::vector<ChatRow> rows = conversations(640);
        rows[1].flags = {"sexual content", "minors"};
        rows[2].stats.messages = 1;
        rows[3].updatedAt = "yesterday";
        rows[4].title = "A very long title that goes on and on about refactoring the payment service and its many "
                        "retries, time-outs and odd corners";
        page.model.setChatRows(rows);
        page.model.setChatFileNames({"conversations.json"});
        page.model.setChatNote(QStringLiteral("3 conversations had no messages and were left out."));
        page.model.toggleChat(rows[0]);
        // The flagged row is among the three ticked ones, which brings up the warning in the
        // confirm step's picture.
        page.model.toggleChat(rows[1]);
        page.model.toggleChat(rows[5]);
        test::renderBoth("chats-note-and-list", {900, 1100}, [&] { return shot(page.model, {900, 1100}, 3); });
        test::renderBoth("chats-search", {900, 900}, [&] {
            // Multiples of 7 below 640 run from 0 to 637, so 92 rows match and the picture has no
            // cap note.
            return shot(page.model, {900, 900}, 3, [](UploadChatsView& v) { v.setSearch("Lisbon"); });
        });
        test::renderBoth("chats-confirm", {900, 900}, [&] { return shot(page.model, {900, 900}, 4); });
        // Another export dropped while these wait to be sent.
        page.model.setChatReviewed(true);
        page.model.setChatReading(true);
        test::renderBoth("chats-confirm-reading", {900, 600}, [&] { return shot(page.model, {900, 600}, 4); });
        page.model.setChatReading(false);
        page.model.setChatReviewed(false);
        names << "chats-note-and-list" << "chats-search" << "chats-confirm" << "chats-confirm-reading";

        page.model.setChatReviewed(true);
        page.model.setChatSending(true);
        // One row for each outcome that can be seen during a send: done, failed with its reason,
        // and under way at 45 percent.
        page.model.setChatState(rows[0].key, ChatSendState::sent());
        page.model.setChatState(rows[1].key, ChatSendState::failed("You've sent a lot today. Try again tomorrow."));
        page.model.setChatState(rows[5].key, ChatSendState::sending(0.45));
        test::renderBoth("chats-sending", {900, 900}, [&] { return shot(page.model, {900, 900}, 3); });
        test::renderBoth("chats-sending-button", {900, 600}, [&] { return shot(page.model, {900, 600}, 4); });
        page.model.setChatState(rows[5].key, ChatSendState::alreadySent());
        page.model.setChatSending(false);
        // No real send ran, so the selection that a finished one would have emptied is cleared by
        // hand.
        page.model.setChatSelection({});
        test::renderBoth("chats-done", {900, 900}, [&] { return shot(page.model, {900, 900}, 3); });
        names << "chats-sending" << "chats-sending-button" << "chats-done";
    }
    // The sheet is made from the names gathered along the way, so a new picture has to be added to
    // the list to appear on it.
    test::contactSheet(names, "chats-sheet");
}

}  // namespace
}  // namespace vt
