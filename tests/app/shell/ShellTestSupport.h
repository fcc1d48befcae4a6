#pragma once

#include "app/support/ModelHarness.h"
#include "core/chats/TestZip.h"
#include "support/RealFixtures.h"
#include "platform/DesktopIntegration.h"
#include "platform/SignInSession.h"
#include "shell/AppCommands.h"
#include "shell/MainWindow.h"
#include "shell/SidebarCompactSetting.h"
#include "theme/FocusRing.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace vt::test {

// Runs posted work, including the deletions screens schedule for later.
inline void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs events until `there` holds for the focused widget (nullptr when
// none), or until the harness's bound passes; the caller then asserts. The
// focus comes to rest some events after the state that moves it (a window
// activated, a read finished), more of them on a loaded machine: a fixed
// number of rounds does not always reach it.
inline void awaitFocus(const std::function<bool(QWidget*)>& there) {
    settle();
    static_cast<void>(ModelHarness::waitUntil([&] { return there(QApplication::focusWidget()); }));
}

// ... until `control` holds the focus.
inline void awaitFocusOn(const QWidget* control) {
    awaitFocus([control](QWidget* focused) { return focused == control; });
}

// ... until `control` holds the focus with its ring, as the keyboard left it.
inline void awaitKeyboardFocusOn(const QWidget* control) {
    awaitFocus([control](QWidget* focused) { return focused == control && FocusRing::shows(control); });
}

// Counts the application commands instead of opening windows.
class CountingCommands final : public AppCommands {
public:
    void openMainWindow() override { ++mainWindow; }
    void openSettings() override { ++settings; }
    void quit() override { ++quits; }
    int mainWindow = 0;
    int settings = 0;
    int quits = 0;
};

// Records what the screens ask of the desktop.
class RecordingDesktop final : public DesktopIntegration {
public:
    RecordingDesktop() { DesktopIntegration::setInstance(this); }
    ~RecordingDesktop() override { DesktopIntegration::setInstance(nullptr); }
    bool openWebLink(const QString& url) override {
        opened.push_back(url);
        return true;
    }
    void showInFolder(const std::vector<std::filesystem::path>&) override {}
    // The file chooser answers at once with `chosen` (nothing: cancelled).
    void chooseFiles(QWidget*, const QString&, const QStringList&,
                     std::function<void(std::vector<std::filesystem::path>)> done) override {
        done(chosen);
    }
    void copyText(const QString&) override {}
    std::vector<QString> opened;
    std::vector<std::filesystem::path> chosen;
};

// A main window on a harnessed model, with the pieces the application
// object would give it.
struct ShellRig {
    explicit ShellRig(ModelHarness::Options options = {})
        : harness(std::move(options)),
          compact(QString::fromStdString((harness.dir() / "config/Vellumtide/shell.json").string())) {}

    MainWindow* makeWindow() { return new MainWindow(harness.model(), commands, session, compact); }

    // A window at its usual size, shown and active, as keyboard tests need
    // it; false when the platform never made it active.
    [[nodiscard]] MainWindow* makeActiveWindow() {
        MainWindow* window = makeWindow();
        window->resize(MainWindow::defaultSize);
        window->show();
        window->activateWindow();
        const bool active = QTest::qWaitForWindowActive(window);
        settle();
        return active ? window : (delete window, nullptr);
    }

    // Starts the model as the application does when it starts, and waits
    // until that work has ended: the scan, and the account's loads and the
    // update check, whose loops then wait for their next turn. A tray panel
    // shown first would start it itself and build its content anew with
    // each change that work brings, under a screen reader walking it.
    [[nodiscard]] bool startModelAtRest() {
        harness.model().start();
        return ModelHarness::waitUntil([&] {
            settle();
            return !harness.model().scanning() && harness.clock().waiting() >= 2;
        });
    }

    ModelHarness harness;
    CountingCommands commands;
    SignInSession session;
    SidebarCompactSetting compact;
};

// A test with the main window of a harnessed model, shown and active on `section`.
class MainWindowTest : public ::testing::Test {
protected:
    void open(ModelHarness::Options options, SidebarItem section) {
        rig = std::make_unique<ShellRig>(std::move(options));
        rig->harness.model().setSection(section);
        window.reset(rig->makeActiveWindow());
        ASSERT_NE(window, nullptr);
    }
    AppModel& model() { return rig->harness.model(); }
    // Puts the focus on `control` as Tab would.
    static void focusByKeyboard(QWidget* control) {
        control->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(control->hasFocus());
    }

    std::unique_ptr<ShellRig> rig;
    std::unique_ptr<MainWindow> window;
};

// A ChatGPT data export as it is downloaded: a ZIP holding conversations.json
// (a real one from the shared fixtures), written at `zip`.
inline void writeChatGptExport(const std::filesystem::path& zip) {
    std::filesystem::create_directories(zip.parent_path());
    std::ifstream in(realFixtures() / "chatgpt/openwebui-importer/gpt_example.json",
                     std::ios::binary);
    std::stringstream json;
    json << in.rdbuf();
    std::ofstream(zip, std::ios::binary) << testing::makeZip({{"conversations.json", json.str()}});
}

}  // namespace vt::test
