#pragma once

#include "theme/Card.h"

namespace vt {

// The framed list of the earnings pages: rows on a card-coloured rounded
// rectangle with a 1-px border, no padding of its own, and a border-coloured
// divider before every row but the first.
class ListFrame : public Card {
    Q_OBJECT
public:
    explicit ListFrame(QWidget* parent = nullptr);
    void addRow(QWidget* row);
    int rowCount() const { return rows_; }

private:
    int rows_ = 0;
};

}  // namespace vt
