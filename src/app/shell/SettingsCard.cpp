#include "shell/SettingsCard.h"

#include "theme/Card.h"
#include "theme/Eyebrow.h"

#include <QVBoxLayout>

namespace vt {

SettingsCard::SettingsCard(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* eyebrow = new Eyebrow(title, this);
    eyebrow->setContentsMargins(4, 0, 4, 0);
    stack->addWidget(eyebrow);
    auto* content = new QWidget;
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    stack->addWidget(new Card(content, 16, false, this));
}

}  // namespace vt
