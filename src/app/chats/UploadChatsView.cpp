/*
 * Builds the upload page's four steps once and then keeps them up to date with the AppModel. Model
 * signals don't change widgets directly: connectModel maps each one to dirty bits, schedule
 * gathers the bits, and presentNow runs the updates they call for, which read the current values
 * back from the model. User actions go the other way, as calls on the model. The widgets have to
 * exist before the first presentNow, because the presenting methods use them without a null check.
 */
#include "chats/UploadChatsView.h"

#include "chats/AppChip.h"
#include "chats/ConfirmStep.h"
#include "chats/ConversationList.h"
#include "chats/DropZone.h"
#include "chats/ExportGuideCard.h"
#include "chats/IconLabel.h"
#include "chats/ProblemCard.h"
#include "chats/StepBlock.h"
#include "chats/UploadChatsPresenter.h"
#include "chats/UploadChatsStrings.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "platform/DesktopIntegration.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/ChipGroup.h"
#include "theme/FocusKeeper.h"
#include "theme/FocusRing.h"
#include "theme/PageHeader.h"
#include "theme/ScrollPage.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

namespace S = UploadChatsStrings;
namespace P = UploadChatsPresenter;

namespace {
constexpr int columnMaxWidth = 860;
}  // namespace

UploadChatsView::UploadChatsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setWindowTitle(S::title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new ScrollPage(columnMaxWidth, 22, this);
    scroll_ = page;
    outer->addWidget(page);
    auto* columnWidget = page->columnWidget();
    auto* column = page->column();

    header_ = new PageHeader(S::title, S::subtitle, false, columnWidget);
    startOver_ = new BrandButton(S::startOver, BrandButton::Kind::Secondary, header_);
    header_->addAction(startOver_);
    column->addWidget(header_);

    steps_[0] = new StepBlock(1, S::stepChooseApp, columnWidget);
    auto* chips = new QWidget(steps_[0]);
    chipRow_ = new QHBoxLayout(chips);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(8);
    // The stretch stays last in the row. Chips are inserted in front of it, so they gather at the
    // leading edge.
    chipRow_->addStretch(1);
    chipGroup_ = new ChipGroup(chips);
    steps_[0]->contentLayout()->addWidget(chips);
    column->addWidget(steps_[0]);

    // The heading stays empty until presentGuides has a chosen guide to name; without one it hides
    // the whole step.
    steps_[1] = new StepBlock(2, QString(), columnWidget);
    column->addWidget(steps_[1]);

    steps_[2] = new StepBlock(3, S::stepAddExport, columnWidget);
    dropZone_ = new DropZone(steps_[2]);
    steps_[2]->contentLayout()->addWidget(dropZone_);
    // A layout of its own keeps the problem card's place between the drop zone and the note, so
    // the card can be deleted and made again without working out an index.
    problemSlot_ = new QVBoxLayout;
    problemSlot_->setContentsMargins(0, 0, 0, 0);
    steps_[2]->contentLayout()->addLayout(problemSlot_);
    note_ = new IconLabel(QStringLiteral("info.circle"), QString(), 12, Brand::mutedText, steps_[2]);
    steps_[2]->contentLayout()->addWidget(note_);
    list_ = new ConversationList(model_, steps_[2]);
    steps_[2]->contentLayout()->addWidget(list_);
    column->addWidget(steps_[2]);

    steps_[3] = new StepBlock(4, S::stepConfirm, columnWidget);
    confirm_ = new ConfirmStep(model_, steps_[3]);
    steps_[3]->contentLayout()->addWidget(confirm_);
    column->addWidget(steps_[3]);
    column->addStretch(1);

    connect(startOver_, &QAbstractButton::clicked, this, [this] { model_.clearChatExport(); });
    connect(dropZone_, &DropZone::dropped, this, [this](std::vector<std::filesystem::path> locations) {
        read(std::move(locations));
    });
    connect(dropZone_, &DropZone::chooseRequested, this, &UploadChatsView::choose);
    connectModel();

    // The one load this page starts: the export guides, once per process.
    model_.loadChatGuides();
    // Set directly, not through schedule, so that the page is filled before the constructor
    // returns. If loading the guides has already scheduled a pass, its timer later finds no bits
    // set and does nothing.
    dirty_ = dirtyEverything;
    presentNow();
}

void UploadChatsView::connectModel() {
    // The connected slot takes no arguments, so whatever a signal carries is dropped and the model
    // is read again at presentation time.
    const auto on = [this](auto signal, unsigned parts) {
        connect(&model_, signal, this, [this, parts] { schedule(parts); });
    };
    on(&AppModel::chatGuidesChanged, dirtyGuides);
    on(&AppModel::chatPlatformChanged, dirtyGuides);
    // New rows affect three things: whether the later steps and "Start over" show, the list
    // itself, and what is selected in it.
    on(&AppModel::chatRowsChanged, dirtyPage | dirtyRows | dirtySelection);
    on(&AppModel::chatSelectionChanged, dirtySelection);
    on(&AppModel::chatStatesChanged, dirtyStates);
    on(&AppModel::chatSendingChanged, dirtyPage | dirtySelection);
    on(&AppModel::chatReviewedChanged, dirtySelection);
    on(&AppModel::chatReadingChanged, dirtyPage | dirtySelection);
    on(&AppModel::chatFileNamesChanged, dirtyPage);
    on(&AppModel::chatNoteChanged, dirtyPage);
    on(&AppModel::chatErrorChanged, dirtyProblem);
    on(&AppModel::chatLinksChanged, dirtyProblem);
}

// Only the first mark after an idle state starts a timer; later ones just add their bits. Rows and
// note changing in one go therefore lead to a single pass, once control is back in the event loop.
void UploadChatsView::schedule(unsigned parts) {
    const bool idle = dirty_ == 0;
    dirty_ |= parts;
    if (!idle) return;
    QTimer::singleShot(0, this, [this] {
        // A direct call to presentNow may have done the work since the timer was set.
        if (dirty_ != 0) presentNow();
    });
}

QString UploadChatsView::search() const {
    return list_->search();
}

void UploadChatsView::setSearch(const QString& text) {
    list_->setSearch(text);
}

StepBlock* UploadChatsView::step(int number) const {
    // Steps count from 1: 1 gives steps_[0], while 0 and 5 give null.
    return number >= 1 && number <= 4 ? steps_[number - 1] : nullptr;
}

void UploadChatsView::presentNow() {
    // The bits are copied and cleared before any work, so a change signalled during the updates
    // schedules another pass. Cleared at the end, such a change would be lost.
    const unsigned parts = dirty_;
    dirty_ = 0;
    if (parts & dirtyGuides) presentGuides();
    // Rows are replaced first, so that the selection and state updates below work on the new list.
    if (parts & dirtyRows) list_->rowsReplaced();
    if (parts & dirtySelection) {
        list_->selectionChanged();
        list_->sendingChanged();
        confirm_->present();
    }
    if (parts & dirtyStates) list_->statesChanged();
    if (parts & dirtyProblem) presentProblem();
    if (parts & dirtyPage) presentIntake();
}

void UploadChatsView::presentGuides() {
    const auto& guides = model_.chatGuides();
    std::vector<std::string> platforms;
    for (const auto& guide : guides) platforms.push_back(guide.platform);
    // The platforms are compared in order. When only the choice has changed, the chip widgets
    // stay, and keyboard focus on one of them isn't lost.
    if (platforms != chipPlatforms_) {
        // The group is cleared before the chips are deleted, so that it doesn't go on referring to
        // them.
        chipGroup_->clear();
        for (AppChip* chip : chips_) delete chip;
        chips_.clear();
        for (const auto& guide : guides) {
            auto* chip = new AppChip(QString::fromStdString(guide.platform), QString::fromStdString(guide.label),
                                     chipRow_->parentWidget());
            // The handler gets its own copy, because the guides belong to the model and could
            // change while the chip still exists.
            const std::string platform = guide.platform;
            connect(chip, &QAbstractButton::clicked, this, [this, platform] { model_.setChatPlatform(platform); });
            // The size before the push is the new chip's position: the first goes to 0, the second
            // to 1, both ahead of the stretch.
            chipRow_->insertWidget(static_cast<int>(chips_.size()), chip);
            chips_.push_back(chip);
            chipGroup_->add(chip);
        }
        chipPlatforms_ = std::move(platforms);
    }
    for (AppChip* chip : chips_) chip->setSelected(chip->platform().toStdString() == model_.chatPlatform());

    const ExportGuide* guide = P::chosenGuide(guides, model_.chatPlatform());
    steps_[1]->setVisible(guide != nullptr);
    // True when the chosen guide equals the one shown, or when there is none on either side.
    // Guides are compared by value with a kept copy, since a pointer into the model's list could
    // outlive its entry.
    const bool same = guide ? guideShown_ && *guideShown_ == *guide : !guideShown_;
    if (same) return;
    // Deleting the card also takes it out of its layout. The pointer is cleared at once, so
    // guideCard() returns null if no new card follows.
    delete guideCard_;
    guideCard_ = nullptr;
    guideShown_.reset();
    if (guide) {
        guideShown_ = *guide;
        steps_[1]->setHeading(P::guideHeading(*guide));
        guideCard_ = new ExportGuideCard(*guide, steps_[1]);
        steps_[1]->contentLayout()->addWidget(guideCard_);
    }
}

void UploadChatsView::presentProblem() {
    const auto& error = model_.chatError();
    const auto& links = model_.chatLinks();
    // An unchanged message with unchanged links keeps its card. The last test also requires that a
    // card exists exactly when there is a message.
    if (error == problemText_ && links == problemLinks_ && (problem_ != nullptr) == error.has_value()) return;
    problemText_ = error;
    problemLinks_ = links;
    delete problem_;
    problem_ = nullptr;
    // The links show only with the message they belong to.
    if (!error) return;
    problem_ = new ProblemCard(*error, links, steps_[2]);
    problemSlot_->addWidget(problem_);
}

void UploadChatsView::presentIntake() {
    // The values are matched to PageInput by position. The last two are both bool, so swapping
    // them would still compile.
    const P::Page page = P::page({&model_.chatGuides(), model_.chatPlatform(), !model_.chatRows().empty(),
                                  model_.chatSending()});
    startOver_->setVisible(page.startOverShown);
    startOver_->setEnabled(page.startOverEnabled);
    dropZone_->present(P::dropZone(model_.chatReading(), model_.chatFileNames()), page.dropEnabled);
    const auto& note = model_.chatNote();
    note_->setText(note.value_or(QString()));
    note_->setVisible(note.has_value());
    list_->setVisible(page.listShown);
    steps_[3]->setVisible(page.confirmShown);
}

void UploadChatsView::choose() {
    // The callback may run after the page has gone, so it captures guarded pointers and not the
    // page itself; each is tested before use.
    const QPointer<AppModel> model(&model_);
    // The chooser hands the focus back to "Choose files…" when it closes,
    // before a read takes the button out of view (the zone then holds it).
    QWidget* button = dropZone_->chooseButton();
    // Focus is noted before the chooser opens and takes it away. If the button didn't have it,
    // this is null and the callback leaves the focus alone.
    const QPointer<QWidget> acted = button->hasFocus() ? button : nullptr;
    const Qt::FocusReason reason = FocusRing::keyboardFocused(button) ? Qt::OtherFocusReason : Qt::MouseFocusReason;
    DesktopIntegration::instance().chooseFiles(
        this, S::chooserTitle, {S::chooserFilter, S::chooserAllFiles},
        [model, acted, reason](std::vector<std::filesystem::path> chosen) {
            if (acted) FocusKeeper::keepNear(acted, reason);
            // A read belongs to the model: it goes ahead even if the page has gone.
            if (model && !chosen.empty()) launch(model->readChatExport(std::move(chosen)));
        });
}

// Dropped locations arrive while the page exists, so model_ is used directly here, unlike in
// choose().
void UploadChatsView::read(std::vector<std::filesystem::path> locations) {
    if (locations.empty()) return;
    launch(model_.readChatExport(std::move(locations)));
}

}  // namespace vt
