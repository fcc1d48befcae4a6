#pragma once

#include <functional>

class QWidget;

namespace vt {
class AppModel;
}

namespace vt {

// The application's start, in order: hand the request to a running instance
// (and stop), QApplication, fonts and appearance, the one model, the
// application object, the main window, model.start(), the event loop, and at
// the end the wait for writes in flight. main() calls it; the start-up
// benchmark calls it with a hook on the first paint of the main window.
class AppStartup {
public:
    struct Hooks {
        // Called once, when the main window has painted for the first time.
        std::function<void(QWidget& window, AppModel& model)> firstPaint;
        // Skip the single-instance socket (benchmarks run several at once).
        bool singleInstance = true;
    };

    static int run(int argc, char** argv, const Hooks& hooks);
    static int run(int argc, char** argv) { return run(argc, argv, Hooks{}); }
};

}  // namespace vt
