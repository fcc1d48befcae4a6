// Every row of chips the user is told are radio buttons acts as one radio
// group, driven by real key events where the focus is: Tab from the control
// before the row lands on the checked chip, one more Tab leaves the row and
// Shift+Tab comes back to the checked chip; Right, Left, Down and Up move the
// choice and the focus together, and the model's value follows as a click
// would; at either end the key keeps the focus in the row; Space checks a
// focused chip. One table of rows: Sessions' filter, the chat apps of
// "Upload chats", Submissions' groups, the payout threshold and the
// currency in Settings. Also: a page change by its shortcut focuses the
// checked chip of a page that begins with a row.
#include "ShellTestSupport.h"

#include "app/screens/ScreenShots.h"
#include "app/support/ModelSeed.h"
#include "app/support/ReplyGate.h"
#include "app/support/SaidLog.h"
#include "app/support/ToastLog.h"
#include "chats/AppChip.h"
#include "chats/UploadChatsView.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutSettingsPresenter.h"
#include "earnings/PayoutsView.h"
#include "earnings/SubmissionGroup.h"
#include "earnings/SubmissionsView.h"
#include "model/Background.h"
#include "sessions/SessionsView.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/SettingsWindow.h"
#include "theme/Announcer.h"
#include "theme/Appearance.h"
#include "theme/Chip.h"
#include "theme/FocusRing.h"
#include "theme/ReadingOrder.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QAccessible>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vt::test {
namespace {

using Chips = std::vector<QAbstractButton*>;

QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("nothing");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") +
           (iface ? iface->text(QAccessible::Name) : QString()) + QLatin1Char('"');
}

class ChipRows;

// One row of chips: how to show it, its chips in reading order, and the
// title of the chip that stands for the model's value.
struct ChipRowCase {
    const char* name;
    std::function<QWidget*(ChipRows&)> open;
    std::function<Chips(ChipRows&)> chips;
    std::function<QString(ChipRows&)> chosen;
    // The chip checked before the keys start (one with neighbours both ways
    // where the row has three or more).
    int start;
    // The model in demo mode (its saves end before the key that made them returns).
    bool demo = false;
    // While the change a key made is on its way, the other chips cannot be
    // used and the arrows do nothing (the payout threshold, saved by the service).
    bool busyWhileSaving = false;
};

void PrintTo(const ChipRowCase& row, std::ostream* out) {
    *out << row.name;
}

class ChipRows : public ::testing::TestWithParam<ChipRowCase> {
public:
    AppModel& model() { return rig.harness.model(); }
    QWidget* page() { return window ? window->rootView()->mainView()->pageArea()->page() : nullptr; }
    template <class View>
    View* view() {
        return qobject_cast<View*>(page());
    }

    // The main window on `section`, with its page's first load done.
    QWidget* openPage(SidebarItem section) {
        model().setSection(section);
        window.reset(rig.makeActiveWindow());
        if (!window) return nullptr;
        drive([] { return false; }, 20);
        return window.get();
    }
    QWidget* openSettings() {
        model().setLocalCurrency(DisplayCurrency{"EUR", 0.92, "de_DE"});
        settings = std::make_unique<SettingsWindow>(model(), rig.commands, [] { return true; });
        settings->resize(SettingsWindow::contentWidth, 900);
        settings->show();
        settings->activateWindow();
        if (!QTest::qWaitForWindowActive(settings.get())) return nullptr;
        settle();
        return settings.get();
    }

    // The threshold the fake service holds: what it was last sent. With a
    // gate, each change is answered only once the gate is open.
    void keepThresholds(std::shared_ptr<ReplyGate> gate = nullptr) {
        auto saved = threshold;
        rig.harness.service().route("POST", "/api/desktop/payouts/threshold",
                                    [saved, gate](const RecordedRequest& request, const auto&) {
                                        if (gate) gate->pass();
                                        static const QRegularExpression cents(QStringLiteral(R"("threshold_cents":(\d+))"));
                                        const auto match = cents.match(QString::fromStdString(request.body));
                                        if (match.hasMatch()) saved->store(match.captured(1).toLongLong());
                                        return FakeReply::ok(R"({"saved": true})");
                                    });
        rig.harness.service().route("GET", "/api/desktop/payouts", [saved](const RecordedRequest&, const auto&) {
            return FakeReply::ok(R"({"threshold_cents": )" + std::to_string(saved->load()) +
                                 R"(, "thresholds_cents": [1000, 2500, 5000, 10000],
              "recipient_name": "Ada Lovelace", "redeemable_cents": 1250, "owed_cents": 0, "referral_credit_cents": 0,
              "retry_cents": 0, "can_redeem": true, "test_account": false, "history": []})");
        });
    }

    // Runs posted work and the model's clock until `done`, or `rounds` turns
    // when that is given (for work that has no state to wait for).
    bool drive(const std::function<bool()>& done, int rounds = 0) {
        int turns = 0;
        return ModelHarness::waitUntil([&] {
            settle();
            if (done() || (rounds > 0 && ++turns >= rounds)) return true;
            if (rig.harness.clock().waiting() > 0) rig.harness.clock().advance(std::chrono::milliseconds(10));
            return false;
        });
    }

    Chips chips() { return GetParam().chips(*this); }
    // The chip a screen reader hears as checked.
    QAbstractButton* checked() {
        for (QAbstractButton* chip : chips())
            if (QAccessible::queryAccessibleInterface(chip)->state().checked) return chip;
        return nullptr;
    }
    bool inRow(const QWidget* widget) {
        const Chips row = chips();
        return std::find(row.begin(), row.end(), widget) != row.end();
    }
    // The model and the row agree that `title` is the choice, and nothing waits.
    bool chosen(const QString& title) {
        QAbstractButton* on = checked();
        return on && on->text() == title && GetParam().chosen(*this) == title && !model().savingPayoutSettings() &&
               !model().payoutsLoading();
    }

    // A real key where the keyboard is, then the work it started.
    QWidget* press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        EXPECT_NE(target, nullptr) << "a key pressed with nothing focused";
        if (!target) return nullptr;
        QTest::keyClick(target, key, modifiers);
        settle();
        return QApplication::focusWidget();
    }

    ShellRig rig{GetParam().demo ? ModelHarness::Options{.demo = true}
                                 : ModelHarness::Options{.service = true, .signedIn = true}};
    RecordingDesktop desktop;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SettingsWindow> settings;
    std::shared_ptr<std::atomic<int64_t>> threshold = std::make_shared<std::atomic<int64_t>>(2500);
};

Chips thresholdChips(ChipRows& t) {
    auto* view = t.view<PayoutsView>();
    return view && view->settingsCard() ? Chips(view->settingsCard()->chips().begin(), view->settingsCard()->chips().end())
                                        : Chips{};
}

QString thresholdChosen(ChipRows& t) {
    const auto& payouts = t.model().payouts();
    return payouts ? PayoutSettingsPresenter::chipTitle(payouts->threshold_cents) : QString();
}

const ChipRowCase kRows[] = {
    {"SessionsFilter",
     [](ChipRows& t) {
         t.model().setRows(seed::rowsInEveryState(t.rig.harness.home() / ".claude"));
         return t.openPage(SidebarItem::sessions);
     },
     [](ChipRows& t) {
         auto* view = t.view<SessionsView>();
         return view ? Chips(view->chips().begin(), view->chips().end()) : Chips{};
     },
     [](ChipRows& t) {
         const auto& filter = t.model().sessionSourceFilter();
         const QString name = filter ? QStringLiteral("chip-%1").arg(static_cast<int>(*filter)) : QStringLiteral("chip-all");
         auto* chip = t.page()->findChild<Chip*>(name);
         return chip ? chip->text() : QString();
     },
     1},
    {"UploadChatsApps", [](ChipRows& t) { return t.openPage(SidebarItem::uploads); },
     [](ChipRows& t) {
         auto* view = t.view<UploadChatsView>();
         return view ? Chips(view->chips().begin(), view->chips().end()) : Chips{};
     },
     [](ChipRows& t) {
         for (AppChip* chip : t.view<UploadChatsView>()->chips())
             if (chip->platform().toStdString() == t.model().chatPlatform()) return chip->text();
         return QString();
     },
     1},
    {"SubmissionsGroups",
     [](ChipRows& t) {
         ModelHarness::run(t.model().loadDashboard());
         return t.openPage(SidebarItem::submissions);
     },
     [](ChipRows& t) {
         auto* view = t.view<SubmissionsView>();
         return view ? Chips(view->chips().begin(), view->chips().end()) : Chips{};
     },
     [](ChipRows& t) { return groupTitle(t.view<SubmissionsView>()->group()); }, 2},
    {"PayoutThreshold",
     [](ChipRows& t) {
         t.keepThresholds();
         return t.openPage(SidebarItem::payouts);
     },
     thresholdChips, thresholdChosen, 1, false, true},
    // Saved at once, the change shows only when the page next presents.
    {"PayoutThresholdDemo", [](ChipRows& t) { return t.openPage(SidebarItem::payouts); }, thresholdChips,
     thresholdChosen, 1, true},
    {"SettingsCurrency", [](ChipRows& t) { return t.openSettings(); },
     [](ChipRows& t) { return t.settings ? Chips{t.settings->localChip(), t.settings->usdChip()} : Chips{}; },
     [](ChipRows& t) {
         return t.model().currencyPreference() == CurrencyPreference::local ? t.settings->localChip()->text()
                                                                             : t.settings->usdChip()->text();
     },
     0},
};

TEST_P(ChipRows, actAsOneRadioGroupFromTheKeyboard) {
    const ChipRowCase& row = GetParam();
    QWidget* shown = row.open(*this);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(drive([&] { return chips().size() >= 2 && chips().front()->isEnabled(); })) << "no usable row";
    const std::size_t count = chips().size();
    const QString first = chips()[static_cast<std::size_t>(row.start)]->text();
    chips()[static_cast<std::size_t>(row.start)]->click();
    ASSERT_TRUE(drive([&] { return chosen(first); })) << first.toStdString();

    // Tab enters on the checked chip, from the control before the row.
    const QList<QWidget*> stops = ReadingOrder::tabStops(shown);
    const auto rowAt = std::find_if(stops.begin(), stops.end(), [&](QWidget* stop) { return inRow(stop); });
    ASSERT_NE(rowAt, stops.end());
    QWidget* before = rowAt == stops.begin() ? stops.back() : *(rowAt - 1);
    before->setFocus(Qt::TabFocusReason);
    settle();
    QWidget* at = press(Qt::Key_Tab);
    ASSERT_EQ(at, checked()) << "Tab from " << describe(before).toStdString() << " reached "
                             << describe(at).toStdString();
    EXPECT_TRUE(FocusRing::shows(at));
    // For review: the ring on the checked chip, in both appearances.
    for (const auto& [scheme, suffix] : {std::pair{Appearance::Scheme::Light, "light"}, std::pair{Appearance::Scheme::Dark, "dark"}}) {
        Appearance::instance().setScheme(scheme);
        settle();
        shown->grab().save(screensDir() + QStringLiteral("/chips-%1-focused-%2.png").arg(QLatin1String(row.name), QLatin1String(suffix)));
    }
    Appearance::instance().setScheme(Appearance::Scheme::Light);
    settle();

    // One Tab leaves the row; Shift+Tab comes back to the checked chip.
    at = press(Qt::Key_Tab);
    EXPECT_FALSE(inRow(at)) << "the second Tab stayed in the row, on " << describe(at).toStdString();
    at = press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(at, checked()) << "Shift+Tab came back to " << describe(at).toStdString();

    // The arrows move the choice and the focus together.
    const struct {
        Qt::Key key;
        int step;
    } moves[] = {{Qt::Key_Right, 1}, {Qt::Key_Left, -1}, {Qt::Key_Down, 1}, {Qt::Key_Up, -1}};
    int index = row.start;
    for (const auto& move : moves) {
        const int to = std::clamp(index + move.step, 0, static_cast<int>(count) - 1);
        SCOPED_TRACE(QKeySequence(move.key).toString().toStdString());
        const QString title = chips()[static_cast<std::size_t>(to)]->text();
        press(move.key);
        ASSERT_TRUE(drive([&] { return chosen(title); })) << "the choice is not " << title.toStdString();
        at = QApplication::focusWidget();
        EXPECT_TRUE(inRow(at) && at == checked()) << "the focus is on " << describe(at).toStdString();
        EXPECT_TRUE(FocusRing::shows(at));
        index = to;
    }

    // Along the whole row and against either end, the focus stays in it.
    for (const auto& [key, end] : {std::pair{Qt::Key_Left, std::size_t{0}}, std::pair{Qt::Key_Right, count - 1}}) {
        for (std::size_t presses = 0; presses <= count; ++presses) {
            press(key);
            ASSERT_TRUE(drive([&] { return !model().savingPayoutSettings() && !model().payoutsLoading(); }));
        }
        const QString title = chips()[end]->text();
        EXPECT_TRUE(drive([&] { return chosen(title); })) << title.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), chips()[end]) << describe(QApplication::focusWidget()).toStdString();
    }

    // Space checks the chip that has the focus.
    QAbstractButton* other = chips()[static_cast<std::size_t>(row.start)];
    ASSERT_NE(other, checked());
    const QString title = other->text();
    other->setFocus(Qt::TabFocusReason);
    settle();
    press(Qt::Key_Space);
    ASSERT_TRUE(drive([&] { return chosen(title); })) << title.toStdString();
    at = QApplication::focusWidget();
    EXPECT_TRUE(inRow(at) && at == checked()) << "the focus is on " << describe(at).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryRow, ChipRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ChipRowCase>& param) { return std::string(param.param.name); });

// Arrow keys in quick succession, none handled before the next arrives (a
// held key's repeat, then a turn back), all at once or after the first one's
// change has shown: the owner shows the choice a turn later, or (the payout
// threshold) once the service has saved it, yet the focus, the checked chip
// and the model end on the same chip. Where the change waits for the
// service, the keys pressed meanwhile do nothing; elsewhere the chip is the
// one the keys lead to.
class ChipRowsQuickKeys : public ChipRows {};

TEST_P(ChipRowsQuickKeys, endWithTheFocusTheCheckAndTheModelOnOneChip) {
    const ChipRowCase& row = GetParam();
    QWidget* shown = row.open(*this);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(drive([&] { return chips().size() >= 2 && chips().front()->isEnabled(); })) << "no usable row";
    const int count = static_cast<int>(chips().size());
    std::vector<Qt::Key> pastTheEnd(static_cast<std::size_t>(count + 1), Qt::Key_Right);
    pastTheEnd.push_back(Qt::Key_Left);
    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
    } runs[] = {
        {"Right Right Left", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}},
        {"Right Left", {Qt::Key_Right, Qt::Key_Left}},
        {"Left Right", {Qt::Key_Left, Qt::Key_Right}},
        {"Down Down Up Down", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}},
        {"Right Left Right Right Left", {Qt::Key_Right, Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}},
        {"Right past the end, Left", pastTheEnd},
    };
    for (const bool firstShown : {false, true}) {
        for (const auto& run : runs) {
            SCOPED_TRACE(std::string(run.name) + (firstShown ? ", the first shown before the rest" : ", all at once"));
            QAbstractButton* start = chips()[static_cast<std::size_t>(row.start)];
            const QString from = start->text();
            if (!start->isChecked()) start->click();
            ASSERT_TRUE(drive([&] { return chosen(from); })) << from.toStdString();
            // A row may be built anew for the choice.
            chips()[static_cast<std::size_t>(row.start)]->setFocus(Qt::TabFocusReason);
            settle();
            // Where the change waits for the service, the service answers
            // once the keys meant to meet it on its way have all been pressed.
            std::shared_ptr<ReplyGate> gate;
            const auto holdAnswers = [&] {
                if (!row.busyWhileSaving) return;
                gate = std::make_shared<ReplyGate>();
                keepThresholds(gate);
            };
            const auto answer = [&] {
                if (gate) gate->open();
            };
            holdAnswers();
            int index = row.start;
            // Whether a key of this burst has started a change already.
            bool started = false;
            for (std::size_t at = 0; at < run.keys.size(); ++at) {
                const Qt::Key key = run.keys[at];
                if (firstShown && at == 1) {
                    answer();
                    const QString title = chips()[static_cast<std::size_t>(index)]->text();
                    ASSERT_TRUE(drive([&] { return chosen(title); })) << "the first key's choice " << title.toStdString();
                    holdAnswers();
                    started = false;
                }
                const int step = key == Qt::Key_Right || key == Qt::Key_Down ? 1 : -1;
                const int to = std::clamp(index + step, 0, count - 1);
                if (!(row.busyWhileSaving && started)) {
                    started = started || to != index;
                    index = to;
                }
                // Where the focus is now, with nothing run since the last key.
                QTest::keyClick(QApplication::focusWidget(), key);
            }
            answer();
            const QString title = chips()[static_cast<std::size_t>(index)]->text();
            EXPECT_TRUE(drive([&] { return chosen(title); }))
                << "the choice is " << describe(checked()).toStdString() << " (the model's "
                << row.chosen(*this).toStdString() << "), not " << title.toStdString();
            QWidget* at = QApplication::focusWidget();
            EXPECT_TRUE(inRow(at) && at == checked()) << "the focus is on " << describe(at).toStdString();
            EXPECT_TRUE(FocusRing::shows(at));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, ChipRowsQuickKeys, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ChipRowCase>& param) { return std::string(param.param.name); });

// The threshold row with a service that answers late: the keys pressed
// while the change is on its way do nothing, the chip that made it keeps
// the focus, and when it is saved the focus, the check and the model are on
// that chip, said once. A change the service refuses leaves the focus on the
// chip still checked.
class ThresholdLateSave : public ChipRows {};

TEST_P(ThresholdLateSave, keepsTheFocusTheCheckAndTheModelTogether) {
    auto gate = std::make_shared<ReplyGate>();
    keepThresholds(gate);
    ASSERT_NE(openPage(SidebarItem::payouts), nullptr);
    ASSERT_TRUE(drive([&] { return chips().size() == 4 && chips()[1]->isChecked(); }));
    const auto toasts = recordToasts(model());
    chips()[1]->setFocus(Qt::TabFocusReason);
    settle();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    ASSERT_TRUE(drive([&] { return gate->arrived() == 1; }));
    QAbstractButton* fifty = chips()[2];
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Right}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        drive([] { return false; }, 3);
        EXPECT_EQ(QApplication::focusWidget(), fifty) << describe(QApplication::focusWidget()).toStdString();
    }
    EXPECT_EQ(gate->arrived(), 1) << "a key sent another change while the first was on its way";
    gate->open();
    ASSERT_TRUE(drive([&] { return chosen(QStringLiteral("$50")); }))
        << "the choice is " << describe(checked()).toStdString();
    EXPECT_EQ(QApplication::focusWidget(), fifty) << describe(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(FocusRing::shows(fifty));
    ASSERT_EQ(toasts->size(), 1u);
    EXPECT_EQ(toasts->front().message, QStringLiteral("Payout threshold set to $50."));

    rig.harness.service().route("POST", "/api/desktop/payouts/threshold", [](const RecordedRequest&, const auto&) {
        return FakeReply::json(400, R"({"error": "Pick one of the listed amounts."})");
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    ASSERT_TRUE(drive([&] { return toasts->size() == 2 && chosen(QStringLiteral("$50")); }));
    QWidget* at = QApplication::focusWidget();
    EXPECT_TRUE(at == fifty && at == checked()) << "the focus is on " << describe(at).toStdString();
    EXPECT_TRUE(FocusRing::shows(at));
}

INSTANTIATE_TEST_SUITE_P(PayoutThreshold, ThresholdLateSave, ::testing::Values(kRows[3]),
                         [](const ::testing::TestParamInfo<ChipRowCase>& param) { return std::string(param.param.name); });

// The threshold row against a service whose answers each test sets: a
// change saved or refused, at once or once a gate opens, and the choices
// the payouts list offers. The card's own voice is listened to.
class ThresholdRow : public ChipRows {
protected:
    struct Answers {
        std::mutex mutex;
        bool refuse = false;
        std::shared_ptr<ReplyGate> gate;
        std::string choices = "[1000, 2500, 5000, 10000]";
        int posts = 0;
    };

    void SetUp() override {
        auto answers = answers_;
        auto saved = threshold;
        rig.harness.service().route("POST", "/api/desktop/payouts/threshold",
                                    [answers, saved](const RecordedRequest& request, const auto&) {
                                        std::shared_ptr<ReplyGate> gate;
                                        bool refuse = false;
                                        {
                                            std::lock_guard lock(answers->mutex);
                                            ++answers->posts;
                                            gate = answers->gate;
                                            refuse = answers->refuse;
                                        }
                                        if (gate) gate->pass();
                                        if (refuse) return FakeReply::json(400, R"({"error": "Pick one of the listed amounts."})");
                                        static const QRegularExpression cents(QStringLiteral(R"("threshold_cents":(\d+))"));
                                        const auto match = cents.match(QString::fromStdString(request.body));
                                        if (match.hasMatch()) saved->store(match.captured(1).toLongLong());
                                        return FakeReply::ok(R"({"saved": true})");
                                    });
        rig.harness.service().route("GET", "/api/desktop/payouts", [answers, saved](const RecordedRequest&, const auto&) {
            std::string choices;
            {
                std::lock_guard lock(answers->mutex);
                choices = answers->choices;
            }
            return FakeReply::ok(R"({"threshold_cents": )" + std::to_string(saved->load()) +
                                 R"(, "thresholds_cents": )" + choices + R"(,
              "recipient_name": "Ada Lovelace", "redeemable_cents": 1250, "owed_cents": 0, "referral_credit_cents": 0,
              "retry_cents": 0, "can_redeem": true, "test_account": false, "history": []})");
        });
        ASSERT_NE(openPage(SidebarItem::payouts), nullptr);
        ASSERT_TRUE(drive([&] { return chips().size() == 4 && chips()[1]->isChecked(); }));
        card = view<PayoutsView>()->settingsCard();
        auto* voice = card->findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(voice, nullptr) << "the card has a voice of its own";
        said = std::make_unique<Said>(voice);
        chips()[1]->setFocus(Qt::TabFocusReason);
        settle();
    }

    // $25 in force and offered among four, its chip focused, nothing on its way.
    void startAt25() {
        offer("[1000, 2500, 5000, 10000]");
        answer(false, nullptr);
        threshold->store(2500);
        ModelHarness::run(model().loadPayouts());
        ASSERT_TRUE(drive([&] { return chips().size() == 4 && chosen(QStringLiteral("$25")); }));
        chips()[1]->setFocus(Qt::TabFocusReason);
        settle();
    }

    // How the next changes are answered.
    void answer(bool refuse, std::shared_ptr<ReplyGate> gate) {
        std::lock_guard lock(answers_->mutex);
        answers_->refuse = refuse;
        answers_->gate = std::move(gate);
    }
    void offer(std::string choices) {
        std::lock_guard lock(answers_->mutex);
        answers_->choices = std::move(choices);
    }
    int posts() {
        std::lock_guard lock(answers_->mutex);
        return answers_->posts;
    }
    bool idle() { return !model().savingPayoutSettings() && !model().payoutsLoading(); }
    Chip* focusedChip() { return qobject_cast<Chip*>(QApplication::focusWidget()); }

    PayoutSettingsCard* card = nullptr;
    std::unique_ptr<Said> said;

private:
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
};

// A change the service refuses, at once or late: the focus, the check and
// the model come back to $25 together, the return is said (a screen reader
// skips a focus that ends where it began), and the next Right chooses $50
// again, sending it, rather than moving the focus alone onto a chip the
// row still took for the choice.
class ThresholdAfterFailure : public ThresholdRow {};

TEST_P(ThresholdAfterFailure, theNextArrowMovesTheChoiceAndSendsIt) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "refused late" : "refused at once");
        ASSERT_NO_FATAL_FAILURE(startAt25());
        const int before = posts();
        said->texts.clear();
        auto gate = late ? std::make_shared<ReplyGate>() : nullptr;
        answer(true, gate);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        if (gate) {
            ASSERT_TRUE(drive([&] { return gate->arrived() == 1; }));
            gate->open();
        }
        ASSERT_TRUE(drive([&] { return idle() && said->texts.size() == 1; })) << said->texts.join(u'|').toStdString();
        EXPECT_EQ(said->texts.front().toStdString(), "Payout threshold stays at $25.");
        ASSERT_TRUE(chosen(QStringLiteral("$25")));
        EXPECT_TRUE(focusedChip() == checked() && FocusRing::shows(focusedChip()))
            << "the focus is on " << describe(QApplication::focusWidget()).toStdString();

        answer(false, nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        ASSERT_TRUE(drive([&] { return chosen(QStringLiteral("$50")); }))
            << "the choice is " << describe(checked()).toStdString() << ", the focus on "
            << describe(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(posts() - before, 2) << "the second Right sent no change";
        EXPECT_EQ(threshold->load(), 5000);
        QWidget* at = QApplication::focusWidget();
        EXPECT_TRUE(at == checked() && FocusRing::shows(at)) << "the focus is on " << describe(at).toStdString();
        EXPECT_EQ(said->texts.size(), 1) << "a change that was saved is told by its toast alone";
    }
}

INSTANTIATE_TEST_SUITE_P(PayoutThreshold, ThresholdAfterFailure, ::testing::Values(kRows[3]),
                         [](const ::testing::TestParamInfo<ChipRowCase>& param) { return std::string(param.param.name); });

// A reload that changes the choices while a change is on its way rebuilds
// the row: the focus stays on the chip that waits (or, when its amount is
// gone, on the chip that takes its place, which waits then), never going
// to the page's Refresh; the end of the save finds it in the row.
class ThresholdReloadDuringSave : public ThresholdRow {};

TEST_P(ThresholdReloadDuringSave, keepsTheFocusOnTheWaitingChipsRow) {
    const struct {
        const char* name;
        const char* choices;
        const char* waiting;  // the chip the focus waits on; null: any chip of the row
    } cases[] = {{"$50 still offered", "[1000, 2500, 5000, 20000]", "$50"},
                 {"$50 withdrawn", "[1000, 2500, 10000]", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAt25());
        auto gate = std::make_shared<ReplyGate>();
        answer(false, gate);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        ASSERT_TRUE(drive([&] { return gate->arrived() == 1; }));
        offer(c.choices);
        launch(model().loadPayouts());
        ASSERT_TRUE(drive([&] { return !model().payoutsLoading() && chips().size() == (c.waiting ? 4u : 3u); }));
        drive([] { return false; }, 3);
        Chip* at = focusedChip();
        ASSERT_TRUE(at && inRow(at)) << "the focus is on " << describe(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(at->waiting() && at->isEnabled());
        if (c.waiting) {
            EXPECT_EQ(at->text().toStdString(), c.waiting);
        }
        EXPECT_TRUE(FocusRing::shows(at));

        gate->open();
        ASSERT_TRUE(drive([&] { return idle(); }));
        at = focusedChip();
        ASSERT_TRUE(at && inRow(at)) << "the focus is on " << describe(QApplication::focusWidget()).toStdString();
        EXPECT_FALSE(at->waiting());
        if (c.waiting) {
            EXPECT_TRUE(at == checked() && at->text() == QLatin1String(c.waiting));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PayoutThreshold, ThresholdReloadDuringSave, ::testing::Values(kRows[3]),
                         [](const ::testing::TestParamInfo<ChipRowCase>& param) { return std::string(param.param.name); });

// A key that would change the threshold while a change is saved does
// nothing and is answered in words: a polite notice naming the amount on
// its way, not silence (the waiting chip's busy state is said once, as the
// wait begins). No second change is sent.
class ThresholdRefusedKeys : public ThresholdRow {};

TEST_P(ThresholdRefusedKeys, areSaidWhileAChangeIsSaved) {
    auto gate = std::make_shared<ReplyGate>();
    answer(false, gate);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    ASSERT_TRUE(drive([&] { return gate->arrived() == 1; }));
    auto* fifty = qobject_cast<Chip*>(chips()[2]);
    ASSERT_EQ(focusedChip(), fifty);
    ASSERT_TRUE(fifty->waiting());
    const Qt::Key keys[] = {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Space};
    for (std::size_t at = 0; at < std::size(keys); ++at) {
        SCOPED_TRACE(QKeySequence(keys[at]).toString().toStdString());
        QTest::keyClick(QApplication::focusWidget(), keys[at]);
        settle();
        ASSERT_EQ(said->texts.size(), static_cast<qsizetype>(at + 1));
        EXPECT_EQ(said->texts.back().toStdString(), "Still saving your payout threshold of $50.");
        EXPECT_EQ(focusedChip(), fifty);
    }
    // Tab is no refusal: it leaves the row as ever, unsaid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(said->texts.size(), static_cast<qsizetype>(std::size(keys)));
    gate->open();
    ASSERT_TRUE(drive([&] { return chosen(QStringLiteral("$50")); }));
    EXPECT_EQ(posts(), 1);
}

// A held key is said once however the X server marks its repeats, which it
// does not always flag as such: a press with no release since the last one
// of its key is that key held, whether the hold began during the save or
// was the key that started it. Let go and pressed again, it is said again.
TEST_P(ThresholdRefusedKeys, aHeldKeyIsSaidOnce) {
    const auto send = [](QEvent::Type type, bool flaggedRepeat) {
        QKeyEvent event(type, Qt::Key_Right, Qt::NoModifier, QString(), flaggedRepeat);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
        settle();
    };
    const QString stillSaving = QStringLiteral("Still saving your payout threshold of $50.");
    const struct {
        const char* name;
        bool startsTheSave;  // the held key is the one that started the save
        bool flagged;        // its repeats carry the auto-repeat flag
    } cases[] = {{"held during the save, repeats unflagged", false, false},
                 {"held during the save, repeats flagged", false, true},
                 {"held from before the save, repeats unflagged", true, false},
                 {"held from before the save, repeats flagged", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAt25());
        said->texts.clear();
        const int before = posts();
        auto gate = std::make_shared<ReplyGate>();
        answer(false, gate);
        if (c.startsTheSave) {
            send(QEvent::KeyPress, false);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        }
        ASSERT_TRUE(drive([&] { return gate->arrived() == 1; }));
        ASSERT_TRUE(focusedChip() && focusedChip()->waiting());
        if (!c.startsTheSave) send(QEvent::KeyPress, false);
        for (int repeat = 0; repeat < 12; ++repeat) send(QEvent::KeyPress, c.flagged);
        EXPECT_EQ(said->texts.join(u'|').toStdString(), stillSaving.toStdString());
        send(QEvent::KeyRelease, false);
        send(QEvent::KeyPress, false);
        send(QEvent::KeyRelease, false);
        EXPECT_EQ(said->texts.join(u'|').toStdString(), (stillSaving + u'|' + stillSaving).toStdString())
            << "pressed again";
        gate->open();
        ASSERT_TRUE(drive([&] { return idle() && chosen(QStringLiteral("$50")); }));
        EXPECT_EQ(posts() - before, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(PayoutThreshold, ThresholdRefusedKeys, ::testing::Values(kRows[3]),
                         [](const ::testing::TestParamInfo<ChipRowCase>& param) { return std::string(param.param.name); });

// Changes in quick succession, each saved at once (the demo's), are told
// again by the card once the row is quiet, the last outcome only: also when
// the keys end on a chip they passed, or where they began. A single change,
// or one that failed (said at once), is not told again.
class ThresholdBurst : public ChipRows {};

TEST_P(ThresholdBurst, isToldItsLastOutcomeOnceTheRowIsQuiet) {
    ASSERT_NE(GetParam().open(*this), nullptr);
    ASSERT_TRUE(drive([&] { return chips().size() == 3; })) << "the demo's $25, $50 and $100";
    auto* card = view<PayoutsView>()->settingsCard();
    auto* voice = card->findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly);
    auto* quiet = card->findChild<QTimer*>(QStringLiteral("thresholdQuiet"));
    ASSERT_TRUE(voice && quiet);
    const Said said(voice);
    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
        std::size_t end;   // the chip the keys end on
        const char* told;  // null: nothing
    } cases[] = {
        {"Right Right Left", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, 1, "Payout threshold set to $50."},
        {"Right Left", {Qt::Key_Right, Qt::Key_Left}, 0, "Payout threshold set to $25."},
        {"Right", {Qt::Key_Right}, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!chips()[0]->isChecked()) chips()[0]->click();
        ASSERT_TRUE(drive([&] { return chosen(QStringLiteral("$25")) && !quiet->isActive(); }));
        const qsizetype before = said.texts.size();
        chips()[0]->setFocus(Qt::TabFocusReason);
        settle();
        for (Qt::Key key : c.keys) QTest::keyClick(QApplication::focusWidget(), key);
        const QString end = chips()[c.end]->text();
        ASSERT_TRUE(drive([&] { return chosen(end) && !quiet->isActive(); }));
        const QStringList told = said.texts.mid(before);
        if (c.told) {
            EXPECT_EQ(told, QStringList{QString::fromUtf8(c.told)});
        } else {
            EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
        }
        EXPECT_EQ(QApplication::focusWidget(), checked());
    }
}

INSTANTIATE_TEST_SUITE_P(PayoutThresholdDemo, ThresholdBurst, ::testing::Values(kRows[4]),
                         [](const ::testing::TestParamInfo<ChipRowCase>& param) { return std::string(param.param.name); });

// A page change by its shortcut gives the focus to the new page's first
// control: on "Upload chats" that is the row of apps, and the focus lands on
// the checked app, not the first.
TEST(ChipRowsEntry, aPageChangeLandsOnTheCheckedChip) {
    ShellRig rig{ModelHarness::Options{.service = true, .signedIn = true}};
    rig.harness.model().setSection(SidebarItem::sessions);
    std::unique_ptr<MainWindow> window(rig.makeActiveWindow());
    ASSERT_NE(window, nullptr);
    auto* sessions = qobject_cast<SessionsView*>(window->rootView()->mainView()->pageArea()->page());
    ASSERT_NE(sessions, nullptr);
    sessions->searchField()->setFocus(Qt::TabFocusReason);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3, Qt::ControlModifier);
    settle();
    ASSERT_EQ(rig.harness.model().section(), SidebarItem::uploads);
    auto* uploads = qobject_cast<UploadChatsView*>(window->rootView()->mainView()->pageArea()->page());
    ASSERT_NE(uploads, nullptr);
    QWidget* at = QApplication::focusWidget();
    auto* chip = qobject_cast<AppChip*>(at);
    ASSERT_NE(chip, nullptr) << describe(at).toStdString();
    EXPECT_TRUE(chip->selected()) << "the focus is on " << describe(at).toStdString();
    EXPECT_EQ(chip->platform().toStdString(), rig.harness.model().chatPlatform());
    EXPECT_TRUE(FocusRing::shows(chip));
}

}  // namespace
}  // namespace vt::test
