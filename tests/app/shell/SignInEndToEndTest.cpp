// Signing in the way a person does: the authorize page opens in the browser,
// the service's connect page answers with the vellumtide:// callback, the
// desktop starts a second copy of the application with that address, and the
// running one completes the sign-in.
#include "ShellTestSupport.h"

#include "platform/SingleInstance.h"
#include "service/HttpClient.h"
#include "shell/RootView.h"
#include "shell/SignInView.h"
#include "shell/VellumtideApp.h"
#include "theme/BrandButton.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace vt::test {
namespace {

// Drives one sign-in across a running application in this process, a real second process and a
// fake service. The fixture claims the single-instance socket in a private runtime folder before
// it builds the application, and startSecondProcess() gives its child that same folder, so the two
// can meet. An attempt runs in a fixed order: startSignIn() makes the view open an address,
// desktop.opened records it, visitConnectPage() turns it into a callback, and the second process
// delivers that callback. The tests then watch the view, the model and the service's recorded
// requests for the outcome.
class SignInEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The connect page: the service's consent step, answered at once.
        harness().service().route("GET", "/extension/connect", [](const RecordedRequest& request, const auto&) {
            const QUrlQuery query(QString::fromStdString(request.query));
            // The redirect address is itself percent-encoded inside the query, so it has to be
            // fully decoded before it can be parsed as a URL.
            QUrl callback(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
            QUrlQuery back;
            back.addQueryItem("code", "code-from-connect");
            back.addQueryItem("state", query.queryItemValue("state", QUrl::FullyDecoded));
            callback.setQuery(back);
            FakeReply reply{302, ""};
            reply.headers.push_back({"location", callback.toString(QUrl::FullyEncoded).toStdString()});
            return reply;
        });
        runtimeDir = harness().dir() / "runtime";
        std::filesystem::create_directories(runtimeDir);
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Set before defaultSocketPath() is asked below, so that the claim is made in the test's
        // folder and not in the user's session.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtimeDir.string()));
        instance = std::make_unique<SingleInstance>(SingleInstance::defaultSocketPath());
        // A fatal failure here skips the test body but TearDown() still runs, with app still null,
        // which reset() accepts.
        ASSERT_TRUE(instance->claim());
        app = std::make_unique<VellumtideApp>(
            harness().model(), instance.get(),
            QString::fromStdString((harness().dir() / "config/Vellumtide/shell.json").string()));
        app->openMainWindow();
    }
    void TearDown() override {
        // The application holds a plain pointer to the instance, so it has to go first.
        app.reset();
        instance.reset();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    ModelHarness& harness() { return rig.harness; }

    SignInView* startSignIn() {
        SignInView* view = app->mainWindow()->rootView()->signInView();
        EXPECT_NE(view, nullptr);
        // ASSERT_NE needs a function that returns void, so a missing view is recorded as a failure
        // and handed on as null for the caller to check.
        if (!view) return nullptr;
        view->signInButton()->click();
        // No events are processed between the click and this check, so the view must enter its
        // working state within click() itself.
        EXPECT_TRUE(view->working());
        EXPECT_EQ(view->signInButton()->text(), "Signing in…");
        return view;
    }

    // What the browser does with the authorize address: load it and follow
    // the service's answer to the callback address.
    std::string visitConnectPage(const QString& authorize) {
        HttpRequest request;
        request.url = authorize.toStdString();
        const HttpResponse response = harness().service().client()->perform(request);
        EXPECT_EQ(response.status, 302);
        // The name is matched in lower case, as the route above writes it. Without such a header
        // the result is an empty string.
        for (const auto& [name, value] : response.headers)
            if (name == "location") return value;
        return {};
    }

    // The desktop starting the application for the address: a second process.
    int startSecondProcess(const std::string& address) {
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir.string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(environment);
        second.start(VT_APP_EXECUTABLE, {QString::fromStdString(address)});
        if (!second.waitForStarted()) return -1;
        // The second process exits on its own once it has handed the address over.
        bool finished = false;
        // Waiting through a signal and waitUntil() keeps this process responsive. A blocking
        // waitForFinished() would stop the thread that the running application needs to take the
        // address, while the second process waits for it.
        QObject::connect(&second, &QProcess::finished, [&] { finished = true; });
        ModelHarness::waitUntil([&] { return finished; });
        // A crash gives -1, like a failed start, so a caller expecting 0 catches both.
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // Declared ahead of the rig and the application, so it exists before either and is destroyed
    // after both.
    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.service = true}};
    std::filesystem::path runtimeDir;
    QByteArray savedRuntime;
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<VellumtideApp> app;
};

TEST_F(SignInEndToEndTest, BrowserCallbackThroughASecondProcessSignsIn) {
    startSignIn();
    ASSERT_EQ(desktop.opened.size(), 1u);
    const QUrl authorize(desktop.opened[0]);
    EXPECT_EQ(authorize.path(), "/extension/connect");
    const QUrlQuery query(authorize);
    // S256 means the address carries only a SHA-256 hash of the verifier, as PKCE defines it.
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), "vellumtide://auth/callback");

    const std::string callback = visitConnectPage(desktop.opened[0]);
    // rfind() with position 0 can match only at the start, so this is a prefix test. It also stops
    // the test when the callback came back empty.
    ASSERT_EQ(callback.rfind("vellumtide://auth/callback?", 0), 0u) << callback;
    EXPECT_EQ(startSecondProcess(callback), 0);

    ASSERT_TRUE(ModelHarness::waitUntil([&] { return harness().model().signedIn(); }))
        << harness().model().signInError().value_or("").toStdString();
    bool exchanged = false;
    for (const auto& request : harness().service().requests())
        if (request.path == "/api/extension/token") {
            exchanged = true;
            // Finding the code in the exchange shows that it survived the whole trip through the
            // second process.
            EXPECT_NE(request.body.find("code-from-connect"), std::string::npos);
        }
    EXPECT_TRUE(exchanged);
    EXPECT_EQ(harness().storedToken(), std::optional<std::string>(FakeService::kDefaultToken));
}

TEST_F(SignInEndToEndTest, ACallbackWithAnotherStateIsIgnoredAndTheRealOneStillSignsIn) {
    SignInView* view = startSignIn();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(desktop.opened.size(), 1u);
    // Any page or program can start the application with a vellumtide:// address.
    EXPECT_EQ(startSecondProcess("vellumtide://auth/callback?code=forged&state=not-this-attempt"), 0);
    // Nothing observable marks an ignored callback, so the application gets ten rounds of event
    // handling, up to 20 ms each, in which a wrong reaction could show.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(view->working());
    EXPECT_FALSE(harness().model().signInError());
    for (const auto& request : harness().service().requests()) EXPECT_NE(request.path, "/api/extension/token");

    // The first address is visited again without a new click, so success proves that the forged
    // callback left the pending attempt and its state intact.
    EXPECT_EQ(startSecondProcess(visitConnectPage(desktop.opened[0])), 0);
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return harness().model().signedIn(); }))
        << harness().model().signInError().value_or("").toStdString();
    for (const auto& request : harness().service().requests()) {
        if (request.path == "/api/extension/token") {
            EXPECT_EQ(request.body.find("forged"), std::string::npos);
        }
    }
}

TEST_F(SignInEndToEndTest, CancelReenablesTheButtonAndKeepsTheLastError) {
    // Placed before the attempt starts, so the last check shows that neither starting nor
    // cancelling clears it.
    harness().model().setSignInError(QStringLiteral("Sign-in was cancelled."));
    SignInView* view = startSignIn();
    ASSERT_NE(view, nullptr);
    // The app's own session is the one the view waits on.
    view->cancelButton()->click();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !view->working(); }));
    EXPECT_TRUE(view->signInButton()->isEnabled());
    EXPECT_EQ(view->signInButton()->text(), "Sign in with Vellumtide");
    EXPECT_EQ(harness().model().signInError(), QString("Sign-in was cancelled."));
}

}  // namespace
}  // namespace vt::test
