#pragma once

#include "model/AppModelSetup.h"
#include "model/LedgerLoad.h"

#include "chats/ChatRead.h"
#include "chats/ExportGuide.h"
#include "update/UpdateInstaller.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace vt {

class APIClient;
class HttpClient;
class TokenStore;
class Uploader;

// The core objects the model owns: the token store and the send ledger, made
// with the model (the ledger loads on a worker), and the service client, the
// uploader and the self-updater, each made on first use and then kept.
class ModelServices {
public:
    // `setup` is the model's own: a default HTTP client is put into it on first use.
    ModelServices(AppModelSetup& setup, std::shared_ptr<Clock> clock);
    ~ModelServices();
    ModelServices(const ModelServices&) = delete;
    ModelServices& operator=(const ModelServices&) = delete;

    const TokenStore& tokens() const { return *tokens_; }
    const LedgerLoad& ledger() const { return ledger_; }
    std::shared_ptr<const APIClient> api();
    // Takes the loaded ledger: call it once ledger().loaded() has completed
    // (or on a worker), never while the load may still be waiting on its lock.
    std::shared_ptr<const Uploader> uploader();
    UpdateInstaller& installer();
    // The chat reader as a value a worker can keep (it outlives nothing of the model).
    std::function<ChatRead(const std::vector<std::filesystem::path>&, std::stop_token)> chatReader() const;
    std::vector<ExportGuide> readChatGuides() const;

private:
    std::shared_ptr<const HttpClient> serviceClient();
    std::shared_ptr<const HttpClient> transferClient();

    AppModelSetup& setup_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<TokenStore> tokens_;
    LedgerLoad ledger_;
    std::shared_ptr<const APIClient> api_;
    std::shared_ptr<const Uploader> uploader_;
    std::unique_ptr<UpdateInstaller::Browser> installerBrowser_;
    std::unique_ptr<UpdateInstaller::Application> installerApplication_;
    std::unique_ptr<UpdateInstaller> installer_;
};

}  // namespace vt
