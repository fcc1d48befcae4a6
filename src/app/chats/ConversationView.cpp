#include "chats/ConversationView.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

namespace vt {

namespace {

// One drawn row.
class RowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(ConversationView* view, int row) : view_(view), row_(row) {
        reportedTicked_ = ticked();
        reportedName_ = text(QAccessible::Name);
    }

    bool isValid() const override { return view_ && view_->model() && row_ < view_->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return view_ && view_->window() ? view_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        return index().data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        const QRect area = view_->visualRect(index());
        return QRect(view_->viewport()->mapToGlobal(area.topLeft()), area.size());
    }

    QAccessible::Role role() const override { return QAccessible::Button; }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.focused = view_->hasFocus() && view_->currentIndex().row() == row_;
        s.checkable = true;
        s.selectable = true;
        s.checked = s.selected = ticked();
        s.disabled = !view_->isEnabled();
        if (!view_->isVisible()) s.invisible = true;
        if (!view_->viewport()->rect().intersects(view_->visualRect(index()))) s.offscreen = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || !view_->isEnabled()) return {};
        return {pressAction(), toggleAction()};
    }
    void doAction(const QString& name) override {
        if (!isValid() || !view_->isEnabled()) return;
        if (name == pressAction() || name == toggleAction()) emit view_->rowPressed(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int row() const { return row_; }
    const ConversationView* view() const { return view_; }

    // Tells assistive technology when the tick or the text changed since it
    // was last told.
    void announce() {
        if (!isValid()) return;
        const bool nowTicked = ticked();
        if (nowTicked != reportedTicked_) {
            reportedTicked_ = nowTicked;
            QAccessible::State changed;
            changed.checked = changed.selected = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
        const QString name = text(QAccessible::Name);
        if (name != reportedName_) {
            reportedName_ = name;
            QAccessibleEvent event(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

private:
    QModelIndex index() const { return view_->model()->index(row_, 0); }
    bool ticked() const {
        return isValid() && index().data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }

    QPointer<ConversationView> view_;
    int row_;
    bool reportedTicked_ = false;
    QString reportedName_;
};

// The list: its rows are its children.
class ViewAccessible final : public QAccessibleWidget {
public:
    explicit ViewAccessible(ConversationView* view) : QAccessibleWidget(view, QAccessible::List) {}

    int childCount() const override { return view()->rowCount(); }
    QAccessibleInterface* child(int index) const override { return view()->rowInterface(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const RowAccessible*>(child);
        return row && row->view() == view() ? row->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? view()->rowInterface(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        if (!view()->hasFocus() || !view()->currentIndex().isValid()) return nullptr;
        return view()->rowInterface(view()->currentIndex().row());
    }

private:
    ConversationView* view() const { return static_cast<ConversationView*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className != QLatin1String(ConversationView::staticMetaObject.className())) return nullptr;
    auto* view = qobject_cast<ConversationView*>(object);
    return view ? new ViewAccessible(view) : nullptr;
}

}  // namespace

ConversationView::ConversationView(QWidget* parent) : QListView(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
    // An interface the list view built for itself while it was being made
    // would be a plain list's: forget it.
    if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(this);
        cached && !dynamic_cast<ViewAccessible*>(cached))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

ConversationView::~ConversationView() {
    forgetRows();
}

void ConversationView::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
    forgetRows();
    QListView::setModel(model);
    if (!model) return;
    // Rows are elements by their place: when places change, they are made anew.
    const auto forget = [this] { forgetRows(); };
    connect(model, &QAbstractItemModel::modelReset, this, forget);
    connect(model, &QAbstractItemModel::layoutChanged, this, forget);
    connect(model, &QAbstractItemModel::rowsInserted, this, forget);
    connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(model, &QAbstractItemModel::rowsMoved, this, forget);
    connect(model, &QAbstractItemModel::dataChanged, this, &ConversationView::announceRows);
}

int ConversationView::rowCount() const {
    return model() ? model()->rowCount() : 0;
}

QAccessibleInterface* ConversationView::rowInterface(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    if (const auto found = rows_.constFind(row); found != rows_.constEnd())
        if (QAccessibleInterface* iface = QAccessible::accessibleInterface(*found)) return iface;
    auto* iface = new RowAccessible(const_cast<ConversationView*>(this), row);
    rows_.insert(row, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

void ConversationView::forgetRows() {
    const auto ids = rows_.values();
    rows_.clear();
    for (QAccessible::Id id : ids)
        if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
}

void ConversationView::announceRows() {
    if (!QAccessible::isActive()) return;
    for (QAccessible::Id id : rows_)
        if (auto* row = dynamic_cast<RowAccessible*>(QAccessible::accessibleInterface(id))) row->announce();
}

}  // namespace vt
