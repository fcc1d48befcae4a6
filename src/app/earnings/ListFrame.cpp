#include "earnings/ListFrame.h"

#include "theme/SettingsDivider.h"

#include <QVBoxLayout>

namespace vt {

ListFrame::ListFrame(QWidget* parent) : Card(parent) {
    setPadding(0);
    contentLayout()->setSpacing(0);
}

void ListFrame::addRow(QWidget* row) {
    if (rows_ > 0) contentLayout()->addWidget(new SettingsDivider(this));
    contentLayout()->addWidget(row);
    ++rows_;
}

}  // namespace vt
