/*
 * Builds the model's core objects and wires them together. The API client, the uploader and the
 * installer are made on first use from the setup, and the later calls return the same object. They
 * draw on each other: the uploader needs the API client and the loaded ledger, and transfers fall
 * back to the service's HTTP client when the setup names none of its own.
 */
#include "model/ModelServices.h"

#include "chats/ChatReader.h"
#include "service/APIClient.h"
#include "service/HttpClient.h"
#include "service/TokenStore.h"
#include "service/Uploader.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vt {

namespace {

class InstallerBrowser final : public UpdateInstaller::Browser {
public:
    explicit InstallerBrowser(std::function<void(const std::string&)> open) : open_(std::move(open)) {}
    void openURL(const std::string& url) override {
        if (!open_) return;
        // The installer runs on a worker; opening a browser belongs to the GUI thread.
        auto open = open_;
        // The lambda captures copies of the function and the URL, so the queued call does not
        // touch this object, which may be gone by then.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [open, url] { open(url); }, Qt::QueuedConnection);
    }

private:
    std::function<void(const std::string&)> open_;
};

class InstallerApplication final : public UpdateInstaller::Application {
public:
    void quit() override {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
};

// An empty path becomes nullopt, which leaves the choice of folder to TokenStore.
std::optional<std::filesystem::path> folderOrDefault(const std::filesystem::path& folder) {
    return folder.empty() ? std::nullopt : std::optional(folder);
}

}  // namespace

// The declared order of the members matters: ledger_ is built from the directory of tokens_, so
// tokens_ must come first.
ModelServices::ModelServices(AppModelSetup& setup, std::shared_ptr<Clock> clock)
    : setup_(setup),
      clock_(std::move(clock)),
      tokens_(std::make_unique<TokenStore>(folderOrDefault(setup_.dataFolder))),
      ledger_(tokens_->directory()) {}

// Defined here because unique_ptr needs the complete TokenStore to delete it, and the header only
// declares its name.
ModelServices::~ModelServices() = default;

std::shared_ptr<const HttpClient> ModelServices::serviceClient() {
    if (!setup_.http) setup_.http = std::make_shared<HttpClient>();
    return setup_.http;
}

std::shared_ptr<const HttpClient> ModelServices::transferClient() {
    return setup_.transfer ? setup_.transfer : serviceClient();
}

std::shared_ptr<const APIClient> ModelServices::api() {
    if (!api_) {
        const TokenStore tokens = *tokens_;
        // Read on every call, so a token saved or deleted later counts at once.
        api_ = std::make_shared<APIClient>(setup_.serviceOrigin, serviceClient(), [tokens] { return tokens.read(); });
    }
    return api_;
}

std::shared_ptr<const Uploader> ModelServices::uploader() {
    // Only the first call can block on the ledger; after that the kept uploader is returned.
    if (!uploader_) uploader_ = std::make_shared<Uploader>(api(), ledger_.get(), transferClient(), clock_);
    return uploader_;
}

UpdateInstaller& ModelServices::installer() {
    if (!installer_) {
        installerBrowser_ = std::make_unique<InstallerBrowser>(setup_.openURL);
        installerApplication_ = std::make_unique<InstallerApplication>();
        // The installer takes both helpers by reference, so they are made before it and, being
        // declared earlier, destroyed after it.
        installer_ = std::make_unique<UpdateInstaller>(transferClient(), *installerBrowser_, *installerApplication_,
                                                       *clock_);
    }
    return *installer_;
}

std::function<ChatRead(const std::vector<std::filesystem::path>&, std::stop_token)> ModelServices::chatReader() const {
    if (setup_.readChats) return setup_.readChats;
    return [](const std::vector<std::filesystem::path>& locations, std::stop_token stop) {
        return ChatReader().read(locations, std::move(stop));
    };
}

std::vector<ExportGuide> ModelServices::readChatGuides() const {
    if (setup_.chatGuides) return setup_.chatGuides();
    return ChatReader().guides();
}

}  // namespace vt
