/*
 * Gives each row of an item view an accessible element of its own, made when first asked for. The
 * list's interface finds the TickRows among the view's direct children and takes its rows from
 * there. TickRows remembers, by row number, the ids under which elements are registered with Qt.
 * An element keeps no copy of the row's data to answer from: it reads the model on each call and
 * sends actions back to the press callback. watch ties this to a model, so that moved rows drop
 * the elements and changed data is announced.
 */
#include "theme/TickRows.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

namespace vt {

// One drawn row.
class TickRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // What is current at creation counts as already told, so the first announce reports only what
    // changed after the element was handed out.
    TickRowAccessible(const TickRows* rows, int row) : rows_(rows), view_(rows->view_), row_(row) {
        reportedTicked_ = ticked();
        reportedName_ = text(QAccessible::Name);
    }

    // Tested before index() is used, since that dereferences the view and its model. An element
    // whose row lies past the end of a shortened model is invalid too.
    bool isValid() const override { return rows_ && view_ && view_->model() && row_ < rows_->count(); }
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
        // visualRect is in viewport coordinates, so the mapping starts from the viewport and not
        // from the view, whose frame or headers would shift it.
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
        // The keyboard focus stays on the view itself; a row counts as focused when it holds the
        // view's current index, whatever the column.
        s.focused = view_->hasFocus() && view_->currentIndex().row() == row_;
        s.checkable = true;
        s.selectable = true;
        s.checked = s.selected = ticked();
        s.disabled = !view_->isEnabled();
        if (!view_->isVisible()) s.invisible = true;
        // A row scrolled out of the viewport still exists as an element and is only marked
        // offscreen.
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
        // Both actions run the same callback and change nothing here; a new tick is noticed when
        // the model reports changed data.
        if (name == pressAction() || name == toggleAction()) rows_->press(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int row() const { return row_; }
    const QAbstractItemView* view() const { return view_; }

    // Tells assistive technology when the tick or the text changed since it
    // was last told.
    void announce() {
        if (!isValid()) return;
        const bool nowTicked = ticked();
        if (nowTicked != reportedTicked_) {
            reportedTicked_ = nowTicked;
            // In this event the flags name which states changed, not their new values. Those are
            // read from state(), so an untick sets the same two flags.
            QAccessible::State changed;
            changed.checked = changed.selected = true;
            // The row has no QObject, so the event is built from the interface.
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
    // A partly checked row, or one without a check state, counts as unticked.
    bool ticked() const { return isValid() && index().data(Qt::CheckStateRole).toInt() == Qt::Checked; }

    // Both pointers clear themselves when their object is destroyed, which isValid() relies on.
    QPointer<const TickRows> rows_;
    QPointer<QAbstractItemView> view_;
    int row_;
    bool reportedTicked_ = false;
    QString reportedName_;
};

namespace {

// The list: its rows are its children.
class TickListAccessible final : public QAccessibleWidget {
public:
    explicit TickListAccessible(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}

    int childCount() const override { return rows() ? rows()->count() : 0; }
    QAccessibleInterface* child(int index) const override { return rows() ? rows()->row(index) : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Rows of another list, and elements that are no tick rows, give -1.
        const auto* row = dynamic_cast<const TickRowAccessible*>(child);
        return row && row->view() == view() ? row->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point comes in screen coordinates, while indexAt expects those of the viewport. A
        // point below the last row has no valid index and gives no child.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() && rows() ? rows()->row(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        if (!view()->hasFocus() || !view()->currentIndex().isValid() || !rows()) return nullptr;
        return rows()->row(view()->currentIndex().row());
    }

private:
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }
    TickRows* rows() const { return TickRows::of(view()); }
};

}  // namespace

TickRows::TickRows(QAbstractItemView* view, std::function<void(int row)> press)
    : QObject(view), view_(view), press_(std::move(press)) {}

TickRows::~TickRows() {
    // The elements belong to Qt's accessibility registry, not to the hash, so they have to be
    // deleted explicitly.
    forget();
}

TickRows* TickRows::of(const QAbstractItemView* view) {
    // Works because the constructor makes the view the parent. The first one found is used, so a
    // view should have a single TickRows.
    return view ? view->findChild<TickRows*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QAccessibleInterface* TickRows::listInterface(QAbstractItemView* view) {
    return new TickListAccessible(view);
}

void TickRows::watch(QAbstractItemModel* model) {
    // Without this, the earlier model would go on clearing and announcing rows that now belong to
    // another.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    forget();
    model_ = model;
    if (!model) return;
    // Rows are elements by their place: when places change, they are made anew.
    const auto forgetAll = [this] { forget(); };
    connect(model, &QAbstractItemModel::modelReset, this, forgetAll);
    connect(model, &QAbstractItemModel::layoutChanged, this, forgetAll);
    connect(model, &QAbstractItemModel::rowsInserted, this, forgetAll);
    connect(model, &QAbstractItemModel::rowsRemoved, this, forgetAll);
    connect(model, &QAbstractItemModel::rowsMoved, this, forgetAll);
    // The changed range is ignored: each registered row compares itself with what it last
    // reported, and the unchanged ones stay silent.
    connect(model, &QAbstractItemModel::dataChanged, this, &TickRows::announce);
    // Keeps the next watch() from disconnecting a model that is already gone.
    connect(model, &QObject::destroyed, this, [this] { model_ = nullptr; });
}

int TickRows::count() const {
    return view_->model() ? view_->model()->rowCount() : 0;
}

QAccessibleInterface* TickRows::row(int row) const {
    if (row < 0 || row >= count()) return nullptr;
    // The same element is returned as long as its id still resolves, so its reported state carries
    // over. A stale id falls through and is overwritten by the new registration.
    if (const auto found = rows_.constFind(row); found != rows_.constEnd())
        if (QAccessibleInterface* iface = QAccessible::accessibleInterface(*found)) return iface;
    auto* iface = new TickRowAccessible(this, row);
    rows_.insert(row, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

void TickRows::press(int row) const {
    if (press_) press_(row);
}

void TickRows::forget() {
    // The ids are copied and the hash emptied first, so nothing that runs during the deletions can
    // find a half-deleted set.
    const auto ids = rows_.values();
    rows_.clear();
    for (QAccessible::Id id : ids)
        if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
}

void TickRows::announce() {
    // Changes made while nobody listens are not lost: the reported values stay old, so the next
    // data change with accessibility active sends the difference.
    if (!QAccessible::isActive()) return;
    for (QAccessible::Id id : rows_)
        if (auto* row = dynamic_cast<TickRowAccessible*>(QAccessible::accessibleInterface(id))) row->announce();
}

}  // namespace vt
