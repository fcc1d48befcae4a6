/*
 * Builds the main window's navigation column once, in the constructor, and afterwards refreshes
 * what it shows. Model changes reach the buttons and footer through schedulePresent(), which sets
 * dirty_ and leaves one zero-delay timer to call present(), however many signals arrive before it
 * fires. The release notice has its own path, presentUpdate(), which runs directly on its signal
 * and replaces the notice widget when the release differs. Clicks go the other way, into the model
 * or the commands.
 */
#include "shell/Sidebar.h"

#include "model/AppModel.h"
#include "shell/AppCommands.h"
#include "shell/BalanceFooter.h"
#include "shell/SettingsSidebarLink.h"
#include "shell/SidebarButton.h"
#include "shell/SidebarPresenter.h"
#include "shell/UpdateNotice.h"
#include "theme/Brand.h"
#include "theme/BrandMark.h"
#include "theme/BrandWordmark.h"

#include <QPainter>

#include <algorithm>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

Sidebar::Sidebar(AppModel& model, AppCommands* commands, bool compact, QWidget* parent)
    : QWidget(parent), model_(model), compact_(compact) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(compact_ ? 0 : 16, 14, compact_ ? 0 : 16, 20);
    if (compact_) {
        header->addWidget(new BrandMark(30, this), 0, Qt::AlignCenter);
    } else {
        // The word mark, 20 high, centred in a 30-high frame.
        auto* frame = new QWidget(this);
        frame->setFixedHeight(30);
        auto* frameRow = new QHBoxLayout(frame);
        frameRow->setContentsMargins(0, 0, 0, 0);
        frameRow->addWidget(new BrandWordmark(20, frame), 0, Qt::AlignLeft | Qt::AlignVCenter);
        frameRow->addStretch();
        header->addWidget(frame);
    }
    column->addLayout(header);

    auto* navigation = new QVBoxLayout;
    navigation->setContentsMargins(compact_ ? 0 : 10, 0, compact_ ? 0 : 10, 0);
    // Cells 2 apart. A compact button's badge room above its cell overlaps
    // the cell before it (a layout takes a negative spacing for "default").
    navigation->setSpacing(compact_ ? 0 : 2);
    for (SidebarItem item : allSidebarItems) {
        // A compact button is 40 high, 36 of cell under 4 of badge room, so a gap of 2 - 4 = -2
        // puts the next one 38 lower and leaves 2 between cells. The first button has none before
        // it to overlap.
        if (compact_ && !buttons_.empty()) navigation->addSpacing(2 - SidebarButton::compactBadgeRoom);
        auto* button = new SidebarButton(item, compact_, this);
        connect(button, &QAbstractButton::clicked, this, [this, item] {
            model_.setSection(item);
            present();  // a click on the shown page keeps it selected
        });
        navigation->addWidget(button, 0, compact_ ? Qt::AlignHCenter : Qt::Alignment());
        buttons_.push_back(button);
    }
    column->addLayout(navigation);
    column->addSpacing(12);
    column->addStretch(1);

    // Holds the notice's place above the settings link, so presentUpdate() can add the widget
    // without looking up a position in the column.
    noticeSlot_ = new QVBoxLayout;
    noticeSlot_->setContentsMargins(10, 0, 10, 0);
    column->addLayout(noticeSlot_);

    auto* link = new SettingsSidebarLink(compact_, this);
    // With null commands the link is still shown but opens nothing. The lambda keeps the raw
    // pointer, so commands must outlive the link.
    if (commands) connect(link, &QAbstractButton::clicked, this, [commands] { commands->openSettings(); });
    auto* linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(10, 0, 10, compact_ ? 12 : 0);
    linkRow->addWidget(link, 0, compact_ ? Qt::AlignHCenter : Qt::Alignment());
    column->addLayout(linkRow);

    if (!compact_) {
        footer_ = new BalanceFooter(model_, this);
        column->addWidget(footer_);
    }

    for (auto signal : {&AppModel::sectionChanged, &AppModel::summaryChanged, &AppModel::readyChanged,
                        &AppModel::displayChanged})
        connect(&model_, signal, this, &Sidebar::schedulePresent);
    connect(&model_, &AppModel::availableUpdateChanged, this, &Sidebar::presentUpdate);
    // The signals report only later changes, so the first state is shown by hand.
    present();
    presentUpdate();
}

SidebarButton* Sidebar::button(SidebarItem item) const {
    for (auto* button : buttons_)
        if (button->item() == item) return button;
    return nullptr;
}

void Sidebar::schedulePresent() {
    if (dirty_) return;
    dirty_ = true;
    // A click or presentNow() may have run present() before the timer fires; dirty_ is then clear
    // and there is nothing left to do.
    QTimer::singleShot(0, this, [this] {
        if (dirty_) present();
    });
}

void Sidebar::presentNow() {
    if (dirty_) present();
}

void Sidebar::present() {
    dirty_ = false;
    // Clamped while still 64-bit: a count of 5,000,000,000 becomes 1,000,000,000, which fits an
    // int.
    const int readyCount = static_cast<int>(std::min<int64_t>(model_.ready().count, 1'000'000'000));
    for (auto* button : buttons_) {
        button->setSelected(button->item() == model_.section());
        button->setBadge(SidebarPresenter::badge(button->item(), model_.summary(), readyCount));
    }
    if (footer_) footer_->present();
}

// The notice is rebuilt only when the release itself changes, so that an
// installation in progress keeps its widgets.
void Sidebar::presentUpdate() {
    const auto& update = model_.availableUpdate();
    // The key covers version, address and notes, so a change to the notes alone also rebuilds the
    // notice. A known release gives at least two line breaks and so never matches the empty key of
    // no release.
    const std::string version = update ? update->version + "\n" + update->url + "\n" + update->notes.value_or("") : "";
    if (version == noticeVersion_ && (notice_ != nullptr) == update.has_value()) return;
    noticeVersion_ = version;
    if (notice_) {
        // Later, not now: the notice's own button may be what changed the release.
        notice_->hide();
        notice_->deleteLater();
        notice_ = nullptr;
    }
    if (!update) return;
    notice_ = new UpdateNotice(model_, *update, compact_, this);
    noticeSlot_->setContentsMargins(10, 0, 10, 8);
    noticeSlot_->addWidget(notice_);
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::paper.color());
}

}  // namespace vt
