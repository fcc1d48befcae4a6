#include "shell/AppStartup.h"

#include "model/AppModel.h"
#include "model/AppModelSetup.h"
#include "platform/DesktopIntegration.h"
#include "platform/DesktopRegistration.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "shell/MainWindow.h"
#include "shell/VellumtideApp.h"
#include "theme/Appearance.h"
#include "theme/BrandStyle.h"
#include "theme/BrandImage.h"
#include "theme/Fonts.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMetaObject>
#include <QTimer>

#include <memory>

namespace vt {

namespace {

// The vellumtide:// address among the arguments (the desktop entry's %u).
QString addressArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("vellumtide:"), Qt::CaseInsensitive)) return argument;
    }
    return {};
}

// Reports the first paint of a widget once, then removes itself.
class FirstPaintWatcher final : public QObject {
public:
    FirstPaintWatcher(QWidget& widget, std::function<void(QWidget&)> done)
        : QObject(&widget), widget_(widget), done_(std::move(done)) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Paint) {
            widget_.removeEventFilter(this);
            // After the paint has completed.
            QMetaObject::invokeMethod(this, [this] { done_(widget_); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& widget_;
    std::function<void(QWidget&)> done_;
};

AppModelSetup productionSetup() {
    AppModelSetup setup = AppModelSetup::current();
    // The model may ask from a worker thread; the browser opens from the GUI thread.
    setup.openURL = [](const std::string& url) {
        const QString address = QString::fromStdString(url);
        QMetaObject::invokeMethod(qApp, [address] { DesktopIntegration::instance().openWebLink(address); },
                                  Qt::QueuedConnection);
    };
    return setup;
}

}  // namespace

int AppStartup::run(int argc, char** argv, const Hooks& hooks) {
    QString socketPath;
    const QString address = addressArgument(argc, argv);
    const QString request = address.isEmpty() ? QStringLiteral("raise") : QStringLiteral("open ") + address;
    if (hooks.singleInstance) {
        socketPath = SingleInstance::defaultSocketPath();
        if (SingleInstance::send(socketPath, request, 1000)) return 0;
    }

    QApplication::setApplicationName(QStringLiteral("Vellumtide"));
    QApplication::setDesktopFileName(QStringLiteral("vellumtide"));
    QApplication app(argc, argv);
    QApplication::setStyle(vt::BrandStyle::create());

    std::unique_ptr<SingleInstance> instance;
    if (hooks.singleInstance) {
        instance = std::make_unique<SingleInstance>(socketPath);
        // Another process may have won the race since the first probe.
        if (!instance->claim() && SingleInstance::send(socketPath, request, 1000)) return 0;
    }

    // The desktop entry and the vellumtide:// handler follow wherever this
    // program now is; the files are written on a worker.
    DesktopRegistration::startInBackground();
    Fonts::load();
    Appearance::instance().start();
    Appearance::applyPalette();

    AppModelSetup setup = productionSetup();
    const QString shellSettings =
        QString::fromStdString((setup.settingsFile.parent_path() / "shell.json").string());
    AppModel model(std::move(setup));
    VellumtideApp application(model, instance.get(), shellSettings);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application, &VellumtideApp::quit);

    // The model starts once the window is on screen, and the icon drawn in
    // code is made then too: neither holds up the first frame.
    application.openMainWindow();
    new FirstPaintWatcher(*application.mainWindow(), [&model, &hooks](QWidget& window) {
        model.start();
        QIcon icon = QIcon::fromTheme(QStringLiteral("vellumtide"));
        QApplication::setWindowIcon(icon.isNull() ? BrandImage::appIconSet() : icon);
        if (hooks.firstPaint) hooks.firstPaint(window, model);
    });
    // A window that is never exposed (another workspace) still gets its data.
    constexpr int unexposedStartMs = 1500;
    QTimer::singleShot(unexposedStartMs, &model, [&model] { model.start(); });

    const int status = QApplication::exec();
    application.shutdown();
    return status;
}

}  // namespace vt
