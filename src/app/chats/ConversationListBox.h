#pragma once

#include <QWidget>

namespace vt {

// The list's box: a Brand::card rounded rectangle with a 1-px Brand::border
// stroke inside its edge, around the list.
class ConversationListBox : public QWidget {
    Q_OBJECT
public:
    explicit ConversationListBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vt
