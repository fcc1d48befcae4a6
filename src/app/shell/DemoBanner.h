#pragma once

#include <QWidget>

namespace vt {

// The strip under every page in demo mode: the DEMO badge and what demo
// mode means. No actions.
class DemoBanner final : public QWidget {
    Q_OBJECT
public:
    explicit DemoBanner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vt
