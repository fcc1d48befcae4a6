#pragma once

#include <QWidget>

class QLabel;

namespace vt {

class AppModel;
class BrandLabel;
class PayoutBar;

// The account balance at the foot of the full sidebar: the amount, the bar
// toward the payout threshold and what is still missing. Hidden (taking no
// room) until a summary is loaded; a click opens the dashboard, and so do
// Space and Return once Tab has brought the focus (ring) to it. For
// assistive technology it is one button that reads as its texts.
class BalanceFooter final : public QWidget {
    Q_OBJECT
public:
    explicit BalanceFooter(AppModel& model, QWidget* parent = nullptr);

    // Re-reads the summary and the display currency.
    void present();

    QString balanceText() const;
    QString captionText() const;
    double barFraction() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    QWidget* card_;
    BrandLabel* balance_;
    PayoutBar* bar_;
    BrandLabel* caption_;
};

}  // namespace vt
