#include "earnings/PayoutSettingsCard.h"

#include "earnings/PayoutSettingsPresenter.h"
#include "earnings/PayoutsStrings.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "model/PayoutOperations.h"
#include "theme/Announcer.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Card.h"
#include "theme/Chip.h"
#include "theme/ChipGroup.h"
#include "theme/FocusKeeper.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/SettingsDivider.h"
#include "theme/WaitingButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace vt {

namespace T = PayoutsStrings;
namespace P = PayoutSettingsPresenter;

namespace {
// How long the row stays quiet before the outcome of changes in quick
// succession is said: about as long as Orca takes to work through the
// updates a few changes bring.
constexpr std::chrono::milliseconds quietAfterBurst{1500};
}  // namespace

PayoutSettingsCard::PayoutSettingsCard(AppModel& model, PayoutOverview overview, QWidget* parent)
    : QWidget(parent), model_(model), overview_(std::move(overview)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(14);
    outer->addWidget(BrandLabel::headline(T::details, 17, this));

    auto* inner = new QWidget;
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* nameSection = new QVBoxLayout;
    nameSection->setSpacing(6);
    nameSection->addWidget(new BrandLabel(T::nameHeading, 13, Fonts::medium, Brand::ink, inner));

    editor_ = new QWidget(inner);
    auto* editorRow = new QHBoxLayout(editor_);
    editorRow->setContentsMargins(0, 0, 0, 0);
    editorRow->setSpacing(8);
    field_ = new QLineEdit(editor_);
    field_->setObjectName(QStringLiteral("name"));
    field_->setPlaceholderText(T::namePlaceholder);
    // Named as the heading above it reads.
    field_->setAccessibleName(T::nameHeading);
    field_->setMaximumWidth(320);
    field_->setFont(Fonts::font(13));
    connect(field_, &QLineEdit::textChanged, this, [this] { present(); });
    connect(field_, &QLineEdit::returnPressed, this, &PayoutSettingsCard::save);
    editorRow->addWidget(field_, 1);
    save_ = new BrandButton(T::save, BrandButton::Kind::Primary, editor_);
    save_->setObjectName(QStringLiteral("save"));
    connect(save_, &QAbstractButton::clicked, this, &PayoutSettingsCard::save);
    editorRow->addWidget(save_);
    cancel_ = new BrandButton(T::cancel, BrandButton::Kind::Secondary, editor_);
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QAbstractButton::clicked, this, &PayoutSettingsCard::cancel);
    editorRow->addWidget(cancel_);
    editorRow->addStretch(1);
    nameSection->addWidget(editor_);

    display_ = new QWidget(inner);
    auto* displayRow = new QHBoxLayout(display_);
    displayRow->setContentsMargins(0, 0, 0, 0);
    displayRow->setSpacing(10);
    saved_ = new BrandLabel(QString(), 14, QFont::Normal, Brand::ink, display_);
    saved_->setObjectName(QStringLiteral("savedName"));
    saved_->setTextFormat(Qt::PlainText);
    displayRow->addWidget(saved_);
    change_ = new BrandButton(T::change, BrandButton::Kind::Secondary, display_);
    change_->setObjectName(QStringLiteral("change"));
    connect(change_, &QAbstractButton::clicked, this, &PayoutSettingsCard::change);
    displayRow->addWidget(change_);
    displayRow->addStretch(1);
    nameSection->addWidget(display_);

    auto* nameNote = new BrandLabel(T::nameNote, 12, QFont::Normal, Brand::mutedText, inner);
    nameNote->setWordWrap(true);
    nameSection->addWidget(nameNote);
    stack->addLayout(nameSection);
    stack->addWidget(new SettingsDivider(inner));

    auto* thresholdSection = new QVBoxLayout;
    thresholdSection->setSpacing(8);
    thresholdSection->addWidget(new BrandLabel(T::redeemAt, 13, Fonts::medium, Brand::ink, inner));
    chipRow_ = new QHBoxLayout;
    chipRow_->setSpacing(8);
    chipGroup_ = new ChipGroup(this);
    thresholdSection->addLayout(chipRow_);
    note_ = new BrandLabel(QString(), 12, QFont::Normal, Brand::mutedText, inner);
    note_->setObjectName(QStringLiteral("thresholdNote"));
    note_->setWordWrap(true);
    thresholdSection->addWidget(note_);
    stack->addLayout(thresholdSection);

    outer->addWidget(new Card(inner, 16, false));
    announcer_ = new Announcer(this);
    quiet_ = new QTimer(this);
    quiet_->setObjectName(QStringLiteral("thresholdQuiet"));
    quiet_->setSingleShot(true);
    quiet_->setInterval(quietAfterBurst);
    connect(quiet_, &QTimer::timeout, this, &PayoutSettingsCard::sayBurstOutcome);
    rebuildChips();
    present();
    // The chips follow a save's start and end at once, not a turn later
    // with the page: a key pressed right after a save ends finds them usable.
    connect(&model_, &AppModel::savingPayoutSettingsChanged, this, &PayoutSettingsCard::present);
}

// A screen reader behind with its events still finds what was said last.
PayoutSettingsCard::~PayoutSettingsCard() {
    announcer_->outliveParent(QStringLiteral("payoutSettings"));
}

void PayoutSettingsCard::setOverview(PayoutOverview overview) {
    const bool chipsDiffer = overview.thresholds_cents != overview_.thresholds_cents;
    overview_ = std::move(overview);
    if (chipsDiffer) rebuildChips();
    present();
}

QString PayoutSettingsCard::name() const {
    return field_->text();
}

void PayoutSettingsCard::setName(const QString& name) {
    field_->setText(name);
}

bool PayoutSettingsCard::editorShown() const {
    return P::editorShown(editing_, overview_.recipient_name);
}

void PayoutSettingsCard::save() {
    const QString trimmed = P::trimmedName(field_->text());
    if (P::characterCount(trimmed) < 2) return;
    // Save is disabled while the name is sent: the focus waits in the field,
    // before anything is rebuilt around it.
    if (save_->hasFocus()) field_->setFocus(FocusKeeper::reasonFor(save_));
    launch(saveName(trimmed));
}

QCoro::Task<> PayoutSettingsCard::saveName(QString trimmed) {
    QPointer<PayoutSettingsCard> self(this);
    AppModel& model = model_;
    const bool saved = co_await model.savePayoutName(std::move(trimmed));
    if (!self || !saved) co_return;
    self->editing_ = false;
    self->present();
}

void PayoutSettingsCard::change() {
    fillField();
    editing_ = true;
    present();
}

// The field holds the saved name while the editor is hidden, so that Change
// only shows it and moves the focus there. Filled at that moment, its text
// and caret events would reach a screen reader just before the focus, and
// Orca takes the caret's for the focus change and says nothing of the field.
void PayoutSettingsCard::fillField() {
    const QString saved = QString::fromStdString(overview_.recipient_name.value_or(std::string()));
    if (field_->text() == saved) return;
    const QSignalBlocker quiet(field_);  // present() follows
    field_->setText(saved);
}

void PayoutSettingsCard::cancel() {
    editing_ = false;
    present();
}

// Escape reaches the card when the field or a button of the editor leaves
// it: it cancels the edit as Cancel does, where there is a saved name to go
// back to (without one, the editor is all there is).
void PayoutSettingsCard::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel) && editorShown() && P::cancelShown(overview_.recipient_name)) {
        cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The model's: the page hands the card a newer overview only a turn later,
// and a key pressed meanwhile must not be measured against the old one.
int64_t PayoutSettingsCard::threshold() const {
    const auto& payouts = model_.payouts();
    return payouts ? payouts->threshold_cents : overview_.threshold_cents;
}

void PayoutSettingsCard::choose(int64_t cents) {
    if (cents == threshold()) return;
    // The chip under the keyboard keeps the focus while the change is saved
    // (see present()).
    if (Chip* chip = focusedChip()) {
        chip->setWaiting(true);
        waitedFor_ = chip->text();
    }
    launch(model_.setPayoutThreshold(cents));
    present();
}

Chip* PayoutSettingsCard::focusedChip() const {
    const auto at = std::find_if(chips_.begin(), chips_.end(), [](const Chip* chip) { return chip->hasFocus(); });
    return at == chips_.end() ? nullptr : *at;
}

void PayoutSettingsCard::rebuildChips() {
    // A chip with the focus hands it to the one that stands for it (the same
    // title) in the new row, else to its nearest neighbour.
    const Chip* had = focusedChip();
    const QString hadTitle = had ? had->text() : QString();
    const Qt::FocusReason reason = FocusKeeper::reasonFor(had);
    std::optional<FocusKeeper> keep;
    if (had) keep.emplace(this, this);
    // A chip waiting for its change to be saved goes on waiting in the new
    // row, so that the focus can stay on it.
    QStringList waiting;
    chipGroup_->clear();
    for (Chip* chip : chips_) {
        if (chip->waiting()) waiting << chip->text();
        chipRow_->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    chips_.clear();
    while (QLayoutItem* item = chipRow_->takeAt(0)) delete item;
    for (int64_t cents : overview_.thresholds_cents) {
        // Checked from the start: the focus handed back below goes to the
        // row's Tab stop, which is the checked chip.
        auto* chip = new Chip(P::chipTitle(cents), std::nullopt, cents == threshold(), this);
        chip->setAction([this, cents] { choose(cents); });
        chip->setWaiting(waiting.contains(chip->text()));
        chipRow_->addWidget(chip);
        // Shown now, not a turn of the event loop later, so that the focus
        // can move to it.
        chip->show();
        chips_.push_back(chip);
        chipGroup_->add(chip);
        // After the group's: a key reaches this filter first.
        chip->installEventFilter(this);
    }
    chipRow_->addStretch(1);
    if (!keep) return;
    // The chip of the same title, itself: the keeper looks among Tab stops,
    // and the row's one Tab stop is the checked chip, which a save on its
    // way disables.
    const auto same = std::find_if(chips_.begin(), chips_.end(),
                                   [&](const Chip* chip) { return chip->text() == hadTitle; });
    if (same != chips_.end()) {
        FocusRing::give(*same, reason);
        return;
    }
    keep->restore();
    // The chip that waited is gone: the one that took the focus waits in its
    // place, rather than being disabled under it.
    if (Chip* now = focusedChip(); now && model_.savingPayoutSettings()) now->setWaiting(true);
}

void PayoutSettingsCard::present() {
    const bool editor = editorShown();
    // The focus stays with the name: closing the editor (saved or
    // cancelled) gives it back to Change, which opens the editor, and
    // opening it by Change gives it to the field. Left to Qt, a control
    // hidden or disabled under the focus hands it on to the next one, far
    // down the page, and the page scrolls there.
    QWidget* focused = QApplication::focusWidget();
    const Qt::FocusReason reason = FocusKeeper::reasonFor(focused);
    if (!editor && focused && editor_->isVisible() && editor_->isAncestorOf(focused)) {
        display_->setVisible(true);
        change_->setFocus(reason);
    } else if (editor && focused == change_ && display_->isVisible()) {
        editor_->setVisible(true);
        field_->setFocus(reason);
    }
    editor_->setVisible(editor);
    display_->setVisible(!editor);
    if (!editor) fillField();
    cancel_->setVisible(P::cancelShown(overview_.recipient_name));
    const bool canSave = P::canSave(field_->text(), model_.savingPayoutSettings());
    // Save, pressed from the keyboard, is disabled while the name is sent:
    // the focus waits in the field.
    if (!canSave && save_->hasFocus()) field_->setFocus(reason);
    save_->setEnabled(canSave);
    saved_->setText(QString::fromStdString(overview_.recipient_name.value_or(std::string())));

    presentChips();
    note_->setText(P::thresholdNote(overview_, model_.display()));
}

void PayoutSettingsCard::presentChips() {
    const bool saving = model_.savingPayoutSettings();
    const int64_t current = threshold();
    // While a change is saved the chips cannot be used, and an arrow key
    // does nothing; the one with the focus waits instead of being disabled,
    // so that the focus stays on it rather than moving down the page.
    Chip* checked = nullptr;
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        Chip* chip = chips_[i];
        chip->setSelected(overview_.thresholds_cents[i] == current);
        if (chip->selected()) checked = chip;
        chip->setWaiting(saving && chip->waiting());
        chip->setEnabled(!saving || chip->waiting());
    }
    const bool ended = chipsSaving_ && !saving;
    chipsSaving_ = saving;
    if (saving) return;
    // The checked chip is the choice again, also after a change that failed
    // and checked nothing new: the next arrow goes on from it.
    chipGroup_->choiceShown();
    // With nothing on its way, the focus in the row rests on the checked
    // chip, as in any radio group: a change that failed leaves it on the
    // chip that was chosen instead.
    Chip* focused = focusedChip();
    if (checked && focused && focused != checked) FocusRing::give(checked, FocusKeeper::reasonFor(focused));
    if (ended) sayThresholdOutcome();
}

// A screen reader told of the focus only after it moved on again skips
// that move, and says nothing of a focus that ends where it began: a change
// that failed, or keys that came back to their start, would go unheard.
void PayoutSettingsCard::sayThresholdOutcome() {
    const QString waited = std::exchange(waitedFor_, QString());
    if (waited.isEmpty() || !focusedChip()) return;
    const QString inForce = P::chipTitle(threshold());
    if (inForce != waited) {
        burst_ = 0;
        quiet_->stop();
        announcer_->say(T::thresholdStays + inForce + QLatin1Char('.'));
        return;
    }
    ++burst_;
    quiet_->start();
}

// Changes in quick succession flood a screen reader with the page's
// updates, and Orca then drops every toast but keeps the focus changes: the
// outcome is said again once it has caught up. A single change is told by
// its toast alone.
void PayoutSettingsCard::sayBurstOutcome() {
    const int saved = std::exchange(burst_, 0);
    if (saved < 2 || !focusedChip() || model_.savingPayoutSettings()) return;
    announcer_->say(PayoutOperations::thresholdSaved(threshold()));
}

bool PayoutSettingsCard::eventFilter(QObject* watched, QEvent* event) {
    auto* chip = qobject_cast<Chip*>(watched);
    if (!chip) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
            refuseWhileSaving(chip, static_cast<QKeyEvent*>(event));
            break;
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) heldKeys_.erase(key->key());
            break;
        }
        case QEvent::FocusOut:
            // Released outside the row, a key would be taken for held ever after.
            if (!holdsKeysFor(QApplication::focusWidget()) ||
                static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
                heldKeys_.clear();
            break;
        default:
            break;
    }
    return false;
}

// A key that would change the threshold while a change is saved does
// nothing: said, so that it is not taken for a dead key, once for a held
// key rather than at each repeat. A press with no release since the last
// one of its key is that key held: an X server does not always flag the
// repeats as such.
void PayoutSettingsCard::refuseWhileSaving(Chip* chip, const QKeyEvent* key) {
    const auto [held, pressed] = heldKeys_.try_emplace(key->key(), false);
    const bool repeat = !pressed || key->isAutoRepeat();
    bool& said = held->second;
    if (!repeat) said = false;
    if (said || !model_.savingPayoutSettings() || waitedFor_.isEmpty() || !chip->waiting()) return;
    if (ChipGroup::stepFor(key, chip) == 0 && !WaitingButton::presses(key)) return;
    said = true;
    announcer_->say(T::thresholdStillSaving + waitedFor_ + QLatin1Char('.'));
}

// The focus still in the row, or on the card while the row is rebuilt.
bool PayoutSettingsCard::holdsKeysFor(const QWidget* focus) const {
    return focus == this || std::find(chips_.begin(), chips_.end(), focus) != chips_.end();
}

}  // namespace vt
