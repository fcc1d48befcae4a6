#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace vt {

// One running application per user. The first process listens on a local
// socket in a private (0700) folder under $XDG_RUNTIME_DIR; a later process
// hands its request to it and exits. A client sends its line at once, so the
// server keeps at most maxConnections open, drops the oldest to make room for
// a new one, and drops any that stays silent for the idle time-out: idle
// connections from another program cannot pile up or lock a real request out.
// Requests are single text lines:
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

    // Connections served at once.
    static constexpr int maxConnections = 16;
    // A connection that sends nothing for this long is dropped.
    static constexpr std::chrono::milliseconds defaultIdleTimeout = std::chrono::seconds(3);

    // socketPath: the server's full path (defaultSocketPath() in production).
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr,
                            std::chrono::milliseconds idleTimeout = defaultIdleTimeout);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/vellumtide/instance, the folder created 0700 (and
    // refused when it is not ours). Without a runtime folder, the same under
    // the user's own state folder ($XDG_STATE_HOME, else ~/.local/state),
    // never a shared one such as /tmp, where another user could create the
    // folder first. Empty when no private folder can be had.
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
    // Connections open on the server side now.
    int connectionCount() const { return static_cast<int>(connections_.size()); }
    // The text added to the answer of a ping.
    void setStatus(std::function<QString()> status) { status_ = std::move(status); }

signals:
    void raiseRequested();
    void addressReceived(const QString& address);
    void quitRequested();

private:
    void accept();
    void watch(QLocalSocket* socket);
    void drop(QLocalSocket* socket);
    void forget(QLocalSocket* socket);
    void readFrom(QLocalSocket* socket);
    void handle(QLocalSocket* socket, const QString& line);

    QString socketPath_;
    std::chrono::milliseconds idleTimeout_;
    std::deque<QLocalSocket*> connections_;  // oldest first
    QLocalServer* server_ = nullptr;
    std::function<QString()> status_;
};

}  // namespace vt
