#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace vt {

// One running application per user. The first process listens on a local
// socket in a private (0700) folder under $XDG_RUNTIME_DIR; a later process
// hands its request to it and exits. Requests are single text lines:
//   "raise"          bring the main window forward
//   "open <address>" a vellumtide:// address (the browser's sign-in callback)
//   "ping"           answered with "pong" and the status text, if any
//                    (used by scripts and tests to see the window is up)
//   "quit"           end the application cleanly
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // Longest request line accepted; anything longer is dropped unread.
    static constexpr qsizetype maxRequestBytes = 16 * 1024;

    // socketPath: the server's full path (defaultSocketPath() in production).
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/vellumtide/instance, the folder created 0700 (and
    // refused when it is not ours); falls back to the temporary folder with
    // the user id in the name. Empty when no private folder can be had.
    static QString defaultSocketPath();

    // Becomes the running instance: probes for a live one first (a blocking
    // wait of at most 500 ms, before any window exists), removes a stale
    // socket file, then listens. False when another instance answered or
    // listening failed.
    bool claim();
    bool listening() const;

    // Sends one request to the running instance (the second process's side,
    // blocking, no GUI). Returns the answer line ("" when none is expected),
    // or nothing when no instance answered.
    static std::optional<QString> send(const QString& socketPath, const QString& request, int timeoutMs = 2000);

    const QString& socketPath() const { return socketPath_; }
    // The text added to the answer of a ping.
    void setStatus(std::function<QString()> status) { status_ = std::move(status); }

signals:
    void raiseRequested();
    void addressReceived(const QString& address);
    void quitRequested();

private:
    void accept();
    void readFrom(QLocalSocket* socket);
    void handle(QLocalSocket* socket, const QString& line);

    QString socketPath_;
    QLocalServer* server_ = nullptr;
    std::function<QString()> status_;
};

}  // namespace vt
