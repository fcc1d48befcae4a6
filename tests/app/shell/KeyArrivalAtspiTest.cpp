// The wait the AT-SPI checks put after each key (keyClickArrived in
// AtspiClient.h), with the bridge holding keys back for a listener: it ends
// once the key has come through, also when a shortcut took the key's press,
// and when the key's target went while the bridge still held the key.
#include "AtspiClient.h"

#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace vt::test {
namespace {

using namespace atspi;

// Runs `then` once, when the first key press reaches the object it filters.
class OnKeyPress : public QObject {
public:
    explicit OnKeyPress(std::function<void()> then) : then_(std::move(then)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && then_) std::exchange(then_, nullptr)();
        return false;
    }

private:
    std::function<void()> then_;
};

TEST(KeyArrival, theWaitEndsForAShortcutsKeyAndForATargetGoneMeanwhile) {
    if (!inside()) return runInside();
    Client client;
    ASSERT_NO_FATAL_FAILURE(switchOn(client));
    // The bridge offers keys to the registry only while someone listens.
    ASSERT_TRUE(client.registerEvent(QStringLiteral("focus:")));

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    QPointer<QLineEdit> second = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    int shortcuts = 0;
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_1), &window);
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    // Once the bridge knows of the listener, a key typed is not in the field
    // when keyClick returns.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const qsizetype typed = first->text().size();
        QTest::keyClick(first, Qt::Key_A);
        return first->text().size() == typed;
    }, 10000)) << "the bridge holds keys back";

    // The shortcut takes the press; the release still comes through.
    EXPECT_TRUE(keyClickArrived(window.windowHandle(), Qt::Key_1, Qt::ControlModifier));
    EXPECT_EQ(shortcuts, 1);

    // The press of a key held before the second field's takes that field
    // away: the bridge, holding the field's key, drops it.
    OnKeyPress takeSecond([&] { delete second.data(); });
    first->installEventFilter(&takeSecond);
    QTest::keyClick(first, Qt::Key_B);
    EXPECT_TRUE(keyClickArrived(second.data(), Qt::Key_C)) << "the wait ends with the field gone";
    EXPECT_TRUE(second.isNull());
}

}  // namespace
}  // namespace vt::test
