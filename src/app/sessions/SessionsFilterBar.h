#pragma once

#include <QWidget>

class QGridLayout;
class QHBoxLayout;

namespace vt {

// The row under the Sessions header: source chips at the leading edge, the
// scan indicator and the search field at the trailing edge. When the row is
// too narrow for all of them (the inspector takes a third of a small window),
// the search field moves to a line of its own instead of squeezing the chips.
class SessionsFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit SessionsFilterBar(QWidget* parent = nullptr);

    // Where the chips go, in order.
    QHBoxLayout* chipsLayout() const { return chips_; }
    // The trailing parts; both become children of the bar.
    void setTrailing(QWidget* indicator, QWidget* search);
    bool searchWrapped() const { return wrapped_; }

protected:
    bool event(QEvent* event) override;

private:
    int widthForOneLine() const;
    void refit();

    QGridLayout* grid_ = nullptr;
    QHBoxLayout* chips_ = nullptr;
    QWidget* indicator_ = nullptr;
    QWidget* search_ = nullptr;
    bool wrapped_ = false;
};

}  // namespace vt
