#include "earnings/ListFrame.h"

#include "theme/FocusKeeper.h"
#include "theme/SettingsDivider.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>

namespace vt {

ListFrame::ListFrame(QWidget* parent) : Card(parent) {
    setPadding(0);
    contentLayout()->setSpacing(0);
}

void ListFrame::addRow(QWidget* row) {
    rows_.emplace_back(std::string(), row);
    relayout();
}

QWidget* ListFrame::row(const std::string& key) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const KeyedRow& row) { return row.first == key; });
    return found == rows_.end() ? nullptr : found->second;
}

QWidget* ListFrame::unclaimed(const std::string& key, const std::vector<KeyedRow>& claimed) const {
    QWidget* shown = row(key);
    const bool taken =
        std::any_of(claimed.begin(), claimed.end(), [&](const KeyedRow& row) { return row.second == shown; });
    return taken ? nullptr : shown;
}

void ListFrame::setRows(const std::vector<KeyedRow>& rows) {
    // A row that goes with the focus in it hands the focus to the nearest
    // control of the list, not on down the page.
    QWidget* focused = QApplication::focusWidget();
    const Qt::FocusReason reason = FocusKeeper::reasonFor(focused);
    QWidget* lost = nullptr;
    for (const KeyedRow& old : rows_) {
        const bool kept =
            std::any_of(rows.begin(), rows.end(), [&](const KeyedRow& row) { return row.second == old.second; });
        if (kept) continue;
        if (focused && old.second->isAncestorOf(focused)) lost = focused;
        contentLayout()->removeWidget(old.second);
        old.second->hide();
        old.second->deleteLater();
    }
    rows_ = rows;
    relayout();
    if (lost) FocusKeeper::keepNear(lost, reason);
}

void ListFrame::relayout() {
    // Dividers are interchangeable: keep as many as there are gaps.
    const std::size_t gaps = rows_.empty() ? 0 : rows_.size() - 1;
    while (dividers_.size() > gaps) {
        delete dividers_.back();
        dividers_.pop_back();
    }
    while (dividers_.size() < gaps) {
        dividers_.push_back(new SettingsDivider(this));
        dividers_.back()->show();
    }
    // Re-inserting a widget that is already in place moves it without
    // hiding it, so focus and hover stay where they are.
    QVBoxLayout* layout = contentLayout();
    int at = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (i > 0) {
            QWidget* divider = dividers_[i - 1];
            if (layout->indexOf(divider) != at) {
                layout->removeWidget(divider);
                layout->insertWidget(at, divider);
            }
            ++at;
        }
        QWidget* widget = rows_[i].second;
        if (layout->indexOf(widget) != at) {
            layout->removeWidget(widget);
            layout->insertWidget(at, widget);
        }
        // A row added to a list on screen would wait for the next turn of
        // the event loop to show.
        if (widget->isHidden()) widget->show();
        ++at;
    }
    // Qt carries a changed layout up to the parent's only through an event
    // that a widget not yet shown ignores; a parent that measured the list
    // before (a setVisible() lays out at once) would keep the old height and
    // squeeze the rows when the page first shows. Tell the parent now.
    updateGeometry();
}

}  // namespace vt
