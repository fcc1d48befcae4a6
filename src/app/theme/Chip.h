#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace vt {

class WaitingButton;

// A selectable filter chip: title and an optional count, 12.5 px medium,
// insets 10/5, radius 4. Selected: Brand::ink fill, Brand::inkReverse text,
// count at 70 %. Otherwise Brand::card (Brand::muted under the pointer)
// with a Brand::border stroke. The selection belongs to the owner: a click
// runs the action and emits clicked(); it does not toggle the chip. A
// disabled chip ignores the pointer and dims its ink, not the whole chip:
// its title, count and outline are Brand::ink at `disabledInk` on the
// card's fill (selected: the fill is that ink), so the outline keeps the
// text's 3:1 against the page instead of fading with the fill.
class Chip : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool selected READ selected WRITE setSelected)
    Q_PROPERTY(bool waiting READ waiting WRITE setWaiting)
public:
    // The least opacity of Brand::ink that stays 3:1 from both the card and
    // the page in either appearance.
    static constexpr double disabledInk = 0.5;

    explicit Chip(const QString& title = {}, std::optional<int> count = std::nullopt, bool selected = false,
                  QWidget* parent = nullptr);

    std::optional<int> count() const { return count_; }
    void setCount(std::optional<int> count);
    bool selected() const { return isChecked(); }
    void setSelected(bool selected);
    void setAction(std::function<void()> action);
    // Waiting: the chip's action is under way and it cannot be used until it
    // ends. It draws and reads as disabled and ignores clicks and keys, but
    // unlike a disabled chip it keeps the keyboard focus, which Qt would hand
    // on to the next control down the page (see WaitingButton).
    bool waiting() const;
    void setWaiting(bool waiting);
    bool hovering() const { return hovering_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override {}

private:
    QString countText() const;
    std::optional<int> count_;
    std::function<void()> action_;
    bool hovering_ = false;
    WaitingButton* waiting_;
};

} // namespace vt
