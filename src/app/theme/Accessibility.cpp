#include "theme/Accessibility.h"

#include "theme/AtspiStateEvent.h"
#include "theme/ReadingOrder.h"
#include "theme/TickRows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace vt {

namespace {
constexpr auto decorativeProperty = "vtDecorative";
constexpr auto roleProperty = "vtAccessibleRole";
constexpr auto valueProperty = "vtAccessibleValue";
constexpr auto leafProperty = "vtAccessibleLeaf";
constexpr auto buttonProperty = "vtAccessibleButton";
constexpr auto pressableProperty = "vtAccessiblePressable";
constexpr auto combinedProperty = "vtAccessibleCombined";
constexpr auto publishedProperty = "vtAccessibleWindow";
constexpr auto currentProperty = "vtAccessibleCurrent";
constexpr auto minimumProperty = "vtAccessibleMinimum";
constexpr auto maximumProperty = "vtAccessibleMaximum";
constexpr auto expandedProperty = "vtAccessibleExpanded";
constexpr auto tickRowsProperty = "vtAccessibleTickRows";

// A control the user acts on: it stays an element of its own inside a
// combined row.
bool actionable(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// What a combined row shows, in reading order: the texts it reads as and the
// controls inside it.
struct Combined {
    QStringList texts;
    QList<QWidget*> controls;

    explicit Combined(const QWidget* row) { walk(const_cast<QWidget*>(row)); }

private:
    void walk(QWidget* w) {
        for (QWidget* child : ReadingOrder::children(w)) {
            if (child->isHidden() || child->property(decorativeProperty).toBool()) continue;
            if (actionable(child)) {
                controls.append(child);
                continue;
            }
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(child);
            if (!iface || iface->role() == QAccessible::NoRole) continue;
            const QString name = iface->text(QAccessible::Name).simplified();
            if (name.isEmpty()) {
                walk(child);
                continue;
            }
            const QString value = iface->text(QAccessible::Value).simplified();
            texts << (value.isEmpty() || value == name ? name : name + QLatin1Char(' ') + value);
        }
    }
};

class BrandAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit BrandAccessible(QWidget* w) : QAccessibleWidget(w, roleOf(w)) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && widget()->property(currentProperty).isValid())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Read only: the value follows what the widget shows.
    QVariant currentValue() const override { return widget()->property(currentProperty); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return widget()->property(maximumProperty); }
    QVariant minimumValue() const override { return widget()->property(minimumProperty); }
    QVariant minimumStepSize() const override { return 0.0; }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A part hidden from assistive technology is never where the focus
        // is, also where Qt passes its widget's focus on to the control it
        // belongs to (a text's viewport).
        if (widget()->property(decorativeProperty).toBool()) {
            s.focused = false;
            s.focusable = false;
        }
        const QVariant expanded = widget()->property(expandedProperty);
        if (expanded.isValid()) {
            s.expandable = true;
            s.expanded = expanded.toBool();
            s.collapsed = !expanded.toBool();
        }
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (widget()->property(decorativeProperty).toBool())
            return {};
        if (t == QAccessible::Value)
            return widget()->property(valueProperty).toString();
        if (t == QAccessible::Name && combined() && widget()->accessibleName().isEmpty())
            return Accessibility::combinedText(widget());
        return QAccessibleWidget::text(t);
    }

    int childCount() const override {
        if (widget()->property(decorativeProperty).toBool() || widget()->property(leafProperty).toBool())
            return 0;
        if (combined()) return static_cast<int>(Combined(widget()).controls.size());
        return QAccessibleWidget::childCount();
    }

    QAccessibleInterface* child(int index) const override {
        if (widget()->property(decorativeProperty).toBool() || widget()->property(leafProperty).toBool())
            return nullptr;
        if (!combined()) return QAccessibleWidget::child(index);
        const QList<QWidget*> controls = Combined(widget()).controls;
        return index >= 0 && index < controls.size() ? QAccessible::queryAccessibleInterface(controls.at(index))
                                                     : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!combined()) return QAccessibleWidget::indexOfChild(child);
        if (!child) return -1;
        return static_cast<int>(Combined(widget()).controls.indexOf(qobject_cast<QWidget*>(child->object())));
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
    bool combined() const { return widget()->property(combinedProperty).toBool(); }

    static QAccessible::Role roleOf(const QWidget* w) {
        if (w->property(decorativeProperty).toBool())
            return QAccessible::NoRole;
        const QVariant role = w->property(roleProperty);
        return role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessible::Client;
    }
};

// The application's root: its windows as Qt lists them (popups left out),
// and the published popups while they show.
class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(windows().size()); }

    QAccessibleInterface* child(int index) const override {
        const QObjectList list = windows();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(windows().indexOf(child->object())) : -1;
    }

private:
    static QObjectList windows() {
        QObjectList list;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Desktop) continue;
            QAccessibleInterface* root = window->accessibleRoot();
            if (!root || !root->object()) continue;
            if (window->type() == Qt::Popup) {
                auto* widget = qobject_cast<QWidget*>(root->object());
                if (!widget || !widget->property(publishedProperty).toBool() || !widget->isVisible()) continue;
            }
            list.append(root->object());
        }
        return list;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (object && object == QCoreApplication::instance() && qobject_cast<QGuiApplication*>(object))
        return new ApplicationAccessible;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant button = widget->property(buttonProperty);
    if (auto* b = qobject_cast<QAbstractButton*>(widget); b && button.isValid())
        return new ButtonAccessible(b, static_cast<QAccessible::Role>(widget->property(roleProperty).toInt()),
                                    static_cast<ButtonAccessible::Kind>(button.toInt()));
    if (widget->property(tickRowsProperty).toBool())
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) return TickRows::listInterface(view);
    if (widget->property(decorativeProperty).isValid() || widget->property(roleProperty).isValid())
        return new BrandAccessible(widget);
    return nullptr;
}
} // namespace

// Qt builds and caches a widget's interface the first time anything about
// the widget is announced, which for a button happens inside its own
// constructor: forget it, so that the next query builds the one set here.
// Only while the widget is being built: once it has been shown, assistive
// technology may hold its interface (a screen reader keeps the focused
// element by its path), and a new one would leave it holding a dead object.
// A change of state changes what the interface answers, never the interface.
void Accessibility::forgetInterface(QWidget* widget) {
    if (widget->testAttribute(Qt::WA_WState_Created)) {
        qWarning("vt: the accessible interface of a %s that has been shown is kept as it is",
                 widget->metaObject()->className());
        return;
    }
    if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

namespace {
// Qt asks the factory installed last first, and Qt Widgets installs its own
// at the end of making the QApplication (after the startup function below),
// which claims every plain QWidget: each time a widget is given one of the
// properties above, this one moves in front again (a list of a few), so that
// a plain QWidget (a combined row, a notification) gets its interface here.
void ensureFactory() {
    QAccessible::removeFactory(factory);
    QAccessible::installFactory(factory);
}

// As soon as the application exists, before any window or assistive
// technology asks for the application's root.
Q_COREAPP_STARTUP_FUNCTION(ensureFactory)
}  // namespace

void Accessibility::installFactory() {
    ensureFactory();
}

void Accessibility::install() {
    installFactory();
    // The application's root may have been asked for before: build it anew.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
        if (root && !dynamic_cast<ApplicationAccessible*>(root))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(root));
    }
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
    // The bridge publishes a value change only of an element with a value.
    QAccessibleInterface* iface = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    if (iface && iface->valueInterface()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

QString Accessibility::value(const QWidget* widget) {
    return widget->property(valueProperty).toString();
}

void Accessibility::setRangeValue(QWidget* widget, double current, double minimum, double maximum,
                                  const QString& text) {
    installFactory();
    if (!widget->property(roleProperty).isValid()) setRole(widget, QAccessible::Client);
    const QVariant before = widget->property(currentProperty);
    widget->setProperty(minimumProperty, minimum);
    widget->setProperty(maximumProperty, maximum);
    widget->setProperty(currentProperty, current);
    widget->setProperty(valueProperty, text);
    if (!before.isValid() || before.toDouble() == current || !QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(widget, current);
    QAccessible::updateAccessibility(&event);
}

void Accessibility::setExpanded(QWidget* widget, bool expanded) {
    if (!widget->property(roleProperty).isValid()) setRole(widget, QAccessible::Client);
    const QVariant before = widget->property(expandedProperty);
    widget->setProperty(expandedProperty, expanded);
    if (!before.isValid() || before.toBool() == expanded || !QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
    // Qt's bridge drops that one.
    AtspiStateEvent::publish(widget, QStringLiteral("expanded"), expanded);
    AtspiStateEvent::publish(widget, QStringLiteral("collapsed"), !expanded);
}

void Accessibility::setButton(QAbstractButton* button, QAccessible::Role role, ButtonAccessible::Kind kind) {
    installFactory();
    button->setProperty(roleProperty, static_cast<int>(role));
    button->setProperty(buttonProperty, static_cast<int>(kind));
    forgetInterface(button);
}

void Accessibility::setCombined(QWidget* widget, QAccessible::Role role) {
    widget->setProperty(combinedProperty, true);
    setRole(widget, role);
}

QString Accessibility::combinedText(const QWidget* widget) {
    return Combined(widget).texts.join(QStringLiteral(", "));
}

void Accessibility::publishWindow(QWidget* popup) {
    install();
    popup->setProperty(publishedProperty, true);
}

TickRows* Accessibility::setTickRows(QAbstractItemView* view, std::function<void(int row)> press) {
    installFactory();
    auto* rows = new TickRows(view, std::move(press));
    view->setProperty(tickRowsProperty, true);
    // A plain list's interface, built while the view was made, is forgotten.
    forgetInterface(view);
    return rows;
}

void Accessibility::setNotification(QWidget* widget) {
    setLeaf(widget, QAccessible::Notification, widget->accessibleName());
}

// Qt 6.4 has no announcement event and its AT-SPI bridge drops alerts; a
// notification's "showing" state turning on is what screen readers speak.
void Accessibility::announce(QWidget* widget) {
    if (!QAccessible::isActive() || !widget->isVisible()) return;
    QAccessibleEvent shown(widget, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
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

void Accessibility::nameClearButton(QLineEdit* field, const QString& name) {
    for (QToolButton* button : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        button->setAccessibleName(name);
        button->setToolTip(name);
    }
}

} // namespace vt
