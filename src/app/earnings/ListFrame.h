#pragma once

#include "theme/Card.h"

#include <string>
#include <utility>
#include <vector>

namespace vt {

// The framed list of the earnings pages: rows on a card-coloured rounded
// rectangle with a 1-px border, no padding of its own, and a border-coloured
// divider before every row but the first.
//
// Rows may carry a key (the identity of what they show). Lists that follow
// the model set their rows by key: a row whose key stays keeps its widget, so
// focus and hover on it survive the update.
class ListFrame : public Card {
    Q_OBJECT
public:
    using KeyedRow = std::pair<std::string, QWidget*>;

    explicit ListFrame(QWidget* parent = nullptr);
    void addRow(QWidget* row);
    int rowCount() const { return static_cast<int>(rows_.size()); }

    // The widget shown for `key`, or none.
    QWidget* row(const std::string& key) const;
    // One row per item, in order, keyed by `key(item)`, for setRows: a key
    // shown before keeps its widget, refreshed by `update(row, item)`; a new
    // key (or a repeat of one) gets `make(item)`.
    template <class Row, class Item, class Key, class Make, class Update>
    std::vector<KeyedRow> keyedRows(const std::vector<Item>& items, Key key, Make make, Update update) const {
        std::vector<KeyedRow> rows;
        rows.reserve(items.size());
        for (const Item& item : items) {
            std::string k = key(item);
            Row* row = dynamic_cast<Row*>(unclaimed(k, rows));
            if (row) {
                update(row, item);
            } else {
                row = make(item);
            }
            rows.emplace_back(std::move(k), row);
        }
        return rows;
    }
    // Shows exactly `rows`, in this order. Widgets shown before under keys no
    // longer listed are hidden and deleted once control returns to the event
    // loop (one of them may be running the click that led here).
    void setRows(const std::vector<KeyedRow>& rows);

private:
    // The widget shown for `key` unless `claimed` already holds it.
    QWidget* unclaimed(const std::string& key, const std::vector<KeyedRow>& claimed) const;
    void relayout();

    std::vector<KeyedRow> rows_;
    std::vector<QWidget*> dividers_;
};

}  // namespace vt
