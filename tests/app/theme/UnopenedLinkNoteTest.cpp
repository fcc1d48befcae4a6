// A web link the desktop cannot open: the user is told beside it (shown and
// said), with the address to select or copy, from the keyboard as from the
// pointer.
#include "platform/DesktopIntegration.h"
#include "theme/Announcer.h"
#include "theme/BrandButton.h"
#include "theme/FocusRing.h"
#include "theme/LinkButton.h"
#include "theme/UnopenedLinkNote.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace vt {
namespace {

// Runs events until `done` holds (within a bound that only a fault reaches).
bool spinUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 10'000);
}

// A desktop that finds nothing to open any address with, and says so later
// on the GUI thread, as the real one does; it keeps what is copied.
class UnopenableDesktop final : public DesktopIntegration {
public:
    UnopenableDesktop() { DesktopIntegration::setInstance(this); }
    ~UnopenableDesktop() override { DesktopIntegration::setInstance(nullptr); }
    bool openWebLink(const QString& url) override { return openWebLinkOrReport(url, {}); }
    bool openWebLinkOrReport(const QString& url, std::function<void()> failed) override {
        asked.push_back(url);
        if (failed) QMetaObject::invokeMethod(qApp, failed, Qt::QueuedConnection);
        return true;
    }
    void showInFolder(const std::vector<std::filesystem::path>&) override {}
    void chooseFiles(QWidget*, const QString&, const QStringList&,
                     std::function<void(std::vector<std::filesystem::path>)>) override {}
    void copyText(const QString& text) override { copied.push_back(text); }
    std::vector<QString> asked;
    std::vector<QString> copied;
};

class UnopenedLinkNoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        before = new QPushButton("Before", window.get());
        link = new LinkButton("Open payouts on vellumtide.test", QUrl(address), window.get());
        column->addWidget(before);
        column->addWidget(link);
        column->addStretch(1);
        window->resize(700, 420);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The note for the link's failure, once told, and what its voice said.
    UnopenedLinkNote* awaitNote() {
        EXPECT_TRUE(spinUntil([this] { return UnopenedLinkNote::in(window.get()) != nullptr; }));
        return UnopenedLinkNote::in(window.get());
    }

    const QString address = "https://vellumtide.test/payouts?tab=history&from=desktop";
    UnopenableDesktop desktop;
    std::unique_ptr<QWidget> window;
    QPushButton* before = nullptr;
    LinkButton* link = nullptr;
};

// From the keyboard: the note shows just under the link with the address,
// says why, and takes the focus to "Copy address"; Copy copies the address
// and says so; Escape closes it and gives the focus back to the link.
TEST_F(UnopenedLinkNoteTest, aLinkUsedFromTheKeyboardIsToldAndTheAddressCanBeCopied) {
    link->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(link->hasFocus());
    QTest::keyClick(link, Qt::Key_Space);
    ASSERT_EQ(desktop.asked, std::vector<QString>{address});
    UnopenedLinkNote* note = awaitNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->address(), address);
    EXPECT_TRUE(window->rect().contains(note->geometry())) << "inside the window";
    EXPECT_GT(note->geometry().top(), link->geometry().bottom()) << "under the link";
    EXPECT_LT(note->geometry().top(), link->geometry().bottom() + 20) << "just under it";
    EXPECT_EQ(QApplication::focusWidget(), note->copyButton());
    EXPECT_TRUE(FocusRing::shows(note->copyButton()));
    EXPECT_TRUE(spinUntil([&] { return note->voice()->text() == UnopenedLinkNote::message; }));

    QTest::keyClick(note->copyButton(), Qt::Key_Space);
    EXPECT_EQ(desktop.copied, std::vector<QString>{address});
    EXPECT_EQ(note->voice()->text(), UnopenedLinkNote::copied);

    QTest::keyClick(note->copyButton(), Qt::Key_Escape);
    EXPECT_EQ(UnopenedLinkNote::in(window.get()), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), link);
    EXPECT_TRUE(FocusRing::shows(link));
}

// From the pointer: told the same way, while the focus stays where it was;
// a second failure takes the first one's place, and Close closes it.
TEST_F(UnopenedLinkNoteTest, aClickedLinkIsToldWhereTheFocusIsAndOneNoteShowsAtATime) {
    before->setFocus(Qt::TabFocusReason);
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(link, Qt::LeftButton);
        UnopenedLinkNote* note = awaitNote();
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(spinUntil([&] { return note->voice()->text() == UnopenedLinkNote::message; }));
        EXPECT_EQ(QApplication::focusWidget(), before);
        int shown = 0;
        for (const auto* any : window->findChildren<UnopenedLinkNote*>()) shown += any->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, 1) << "click " << click;
    }
    UnopenedLinkNote* note = UnopenedLinkNote::in(window.get());
    ASSERT_NE(note, nullptr);
    note->closeButton()->click();
    EXPECT_EQ(UnopenedLinkNote::in(window.get()), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(desktop.asked.size(), 2u);
}

// The page rebuilt before the desktop's answer (its link gone): the note
// still shows, in the window the link was in.
TEST_F(UnopenedLinkNoteTest, aLinkGoneBeforeTheAnswerIsToldInItsWindow) {
    QTest::mouseClick(link, Qt::LeftButton);
    delete link;
    link = nullptr;
    UnopenedLinkNote* note = awaitNote();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->address(), address);
    EXPECT_TRUE(window->rect().contains(note->geometry()));
    EXPECT_TRUE(spinUntil([&] { return note->voice()->text() == UnopenedLinkNote::message; }));
}

// The link used twice from the keyboard before the first answer: the second
// note takes the first one's place and the focus it held, and Escape still
// gives the focus back to the link.
TEST_F(UnopenedLinkNoteTest, aLinkUsedTwiceFromTheKeyboardKeepsTheFocusInTheNote) {
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Space);
    QTest::keyClick(link, Qt::Key_Space);
    ASSERT_EQ(desktop.asked.size(), 2u);
    // Queued after both answers, so run once both were told.
    bool told = false;
    QMetaObject::invokeMethod(qApp, [&told] { told = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(spinUntil([&] { return told; }));
    UnopenedLinkNote* note = UnopenedLinkNote::in(window.get());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), note->copyButton());
    EXPECT_TRUE(FocusRing::shows(note->copyButton()));

    QTest::keyClick(note->copyButton(), Qt::Key_Escape);
    EXPECT_EQ(UnopenedLinkNote::in(window.get()), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), link);
}

}  // namespace
}  // namespace vt
