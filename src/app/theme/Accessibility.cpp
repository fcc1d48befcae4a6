#include "theme/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vt {

namespace {
constexpr auto decorativeProperty = "vtDecorative";
constexpr auto roleProperty = "vtAccessibleRole";
constexpr auto valueProperty = "vtAccessibleValue";
constexpr auto leafProperty = "vtAccessibleLeaf";
constexpr auto buttonProperty = "vtAccessibleButton";
constexpr auto pressableProperty = "vtAccessiblePressable";

class BrandAccessible : public QAccessibleWidget {
public:
    explicit BrandAccessible(QWidget* w) : QAccessibleWidget(w, roleOf(w)) {}

    QString text(QAccessible::Text t) const override {
        if (widget()->property(decorativeProperty).toBool())
            return {};
        if (t == QAccessible::Value)
            return widget()->property(valueProperty).toString();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override {
        if (widget()->property(decorativeProperty).toBool() || widget()->property(leafProperty).toBool())
            return 0;
        return QAccessibleWidget::childCount();
    }

    // A pressable widget acts on Space, as it does for the keyboard.
    QStringList actionNames() const override {
        if (widget()->property(pressableProperty).toBool() && widget()->isEnabled())
            return {pressAction()};
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (actionName != pressAction() || !widget()->property(pressableProperty).toBool() || !widget()->isEnabled())
            return QAccessibleWidget::doAction(actionName);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
        QCoreApplication::sendEvent(widget(), &release);
    }

private:
    static QAccessible::Role roleOf(const QWidget* w) {
        if (w->property(decorativeProperty).toBool())
            return QAccessible::NoRole;
        const QVariant role = w->property(roleProperty);
        return role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessible::Client;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant button = widget->property(buttonProperty);
    if (auto* b = qobject_cast<QAbstractButton*>(widget); b && button.isValid())
        return new ButtonAccessible(b, static_cast<QAccessible::Role>(widget->property(roleProperty).toInt()),
                                    static_cast<ButtonAccessible::Kind>(button.toInt()));
    if (widget->property(decorativeProperty).isValid() || widget->property(roleProperty).isValid())
        return new BrandAccessible(widget);
    return nullptr;
}
} // namespace

// Qt builds and caches a widget's interface the first time anything about
// the widget is announced, which for a button happens inside its own
// constructor: forget it, so that the next query builds the one set here.
void Accessibility::forgetInterface(QWidget* widget) {
    if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

void Accessibility::installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void Accessibility::hide(QWidget* widget) {
    installFactory();
    widget->setProperty(decorativeProperty, true);
    widget->setAccessibleName(QString());
}

bool Accessibility::isHidden(const QWidget* widget) {
    return widget->property(decorativeProperty).toBool();
}

void Accessibility::setRole(QWidget* widget, QAccessible::Role role) {
    installFactory();
    widget->setProperty(roleProperty, static_cast<int>(role));
    forgetInterface(widget);
}

void Accessibility::setPressable(QWidget* widget, QAccessible::Role role) {
    widget->setProperty(pressableProperty, true);
    setRole(widget, role);
}

void Accessibility::setLeaf(QWidget* widget, QAccessible::Role role, const QString& name) {
    setRole(widget, role);
    widget->setProperty(leafProperty, true);
    widget->setAccessibleName(name);
}

void Accessibility::setValue(QWidget* widget, const QString& value) {
    installFactory();
    if (!widget->property(roleProperty).isValid())
        widget->setProperty(roleProperty, static_cast<int>(QAccessible::Client));
    if (widget->property(valueProperty).toString() == value)
        return;
    widget->setProperty(valueProperty, value);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

QString Accessibility::value(const QWidget* widget) {
    return widget->property(valueProperty).toString();
}

void Accessibility::setButton(QAbstractButton* button, QAccessible::Role role, ButtonAccessible::Kind kind) {
    installFactory();
    button->setProperty(roleProperty, static_cast<int>(role));
    button->setProperty(buttonProperty, static_cast<int>(kind));
    forgetInterface(button);
}

void Accessibility::notifyStateChanged(QWidget* widget, bool selection) {
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    if (selection)
        changed.selected = true;
    else
        changed.checked = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace vt
