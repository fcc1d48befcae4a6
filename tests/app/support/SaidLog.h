#pragma once

#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QWidget>

namespace vt::test {

// Each text an announcer speaks, in order: it speaks by showing anew.
class Said : public QObject {
public:
    explicit Said(QWidget* announcer) : announcer_(announcer) { announcer->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == announcer_ && event->type() == QEvent::Show) texts << announcer_->accessibleName();
        return false;
    }

private:
    QWidget* announcer_;
};

}  // namespace vt::test
