/*
 * Makes one process the listener on a local socket and turns the text lines that other processes
 * send it into signals. claim() has to succeed before anything is served; from then on the event
 * loop drives accept(), which passes new sockets to watch(), and readFrom() cuts their bytes into
 * lines for handle(). The open sockets sit in connections_ in order of arrival, and both ways out,
 * drop() and a client's own disconnect, go through forget(). send() is the client side: it needs
 * no object and blocks on its own socket.
 */
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "vt.instance")

// A folder only this user can enter: created 0700, or an existing one that
// is a real directory owned by us, tightened to 0700.
bool privateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat() does not follow links, so a symbolic link at this path fails the directory test
    // below even when it points at a folder of ours.
    if (::lstat(native.constData(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) return false;
    return true;
}

// The user's own folder for state that outlives a session but is no
// document: $XDG_STATE_HOME when it is an absolute path, else ~/.local/state.
QString stateHome() {
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or empty variable is not an absolute path either, so it takes the same fallback as
    // a relative one.
    if (QDir::isAbsolutePath(configured)) return configured;
    QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home)) {
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) home = QFile::decodeName(user->pw_dir);
    }
    if (!QDir::isAbsolutePath(home)) return {};
    return home + QStringLiteral("/.local/state");
}

// Where the socket's private folder goes.
QString socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) return runtime + QStringLiteral("/vellumtide");
    const QString state = stateHome();
    // The parents have to exist by now: privateFolder() creates one level with mkdir() and fails
    // if the folder above is absent.
    if (state.isEmpty() || !QDir().mkpath(state)) return {};
    return state + QStringLiteral("/vellumtide");
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent, std::chrono::milliseconds idleTimeout)
    : QObject(parent), socketPath_(std::move(socketPath)), idleTimeout_(idleTimeout) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

QString SingleInstance::defaultSocketPath() {
    const QString folder = socketFolder();
    if (folder.isEmpty() || !privateFolder(folder)) {
        qCWarning(lcInstance) << "no private folder for the instance socket:" << folder;
        return {};
    }
    return folder + QStringLiteral("/instance");
}

bool SingleInstance::claim() {
    if (socketPath_.isEmpty()) return false;
    {
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        // A live listener keeps its socket file: the removal below must come after this probe, or
        // it would cut that process off from later clients.
        if (probe.waitForConnected(500)) return false;
    }
    // Nobody answered: whatever file is there belongs to a process that is gone.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    if (!server_->listen(socketPath_)) {
        qCWarning(lcInstance) << "cannot listen on" << socketPath_ << server_->errorString();
        delete server_;
        // Back to null so that listening() stays false and the destructor has nothing to close.
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

bool SingleInstance::listening() const {
    return server_ && server_->isListening();
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // A real client writes its line as soon as it is connected: the
        // oldest connection is the one most likely to be idle.
        if (connections_.size() >= static_cast<size_t>(maxConnections)) {
            qCWarning(lcInstance) << "too many connections; the oldest is dropped";
            drop(connections_.front());
        }
        watch(socket);
        // Bytes that came before watch() connected readyRead may raise no further signal, so they
        // are read here.
        if (socket->bytesAvailable() > 0) readFrom(socket);
    }
}

void SingleInstance::watch(QLocalSocket* socket) {
    connections_.push_back(socket);
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(idleTimeout_);
    connect(idle, &QTimer::timeout, this, [this, socket] {
        // The timer is the socket's child and can still fire between drop() and the deferred
        // deletion; a socket no longer listed is left alone.
        if (std::find(connections_.begin(), connections_.end(), socket) == connections_.end()) return;
        qCInfo(lcInstance) << "a silent connection was dropped";
        drop(socket);
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        forget(socket);
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
        idle->start();
        readFrom(socket);
    });
    idle->start();
}

void SingleInstance::drop(QLocalSocket* socket) {
    forget(socket);
    // Cut before abort(), whose disconnected signal would otherwise run the handler from watch()
    // on a socket already being dropped. Deletion is deferred because drop() can be running inside
    // one of the socket's own signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::forget(QLocalSocket* socket) {
    const auto found = std::find(connections_.begin(), connections_.end(), socket);
    if (found != connections_.end()) connections_.erase(found);
}

void SingleInstance::readFrom(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        // The extra byte is for the line feed: 16384 bytes of text plus the feed still pass, while
        // one byte more comes back without its feed and is refused.
        const QByteArray line = socket->readLine(maxRequestBytes + 1);
        if (!line.endsWith('\n')) {
            qCWarning(lcInstance) << "request too long; connection dropped";
            drop(socket);
            return;
        }
        handle(socket, QString::fromUtf8(line.chopped(1)));
    }
    // What is left here is an unfinished line. Exactly 16384 bytes may still be completed by a
    // line feed, so only more than that is refused.
    if (socket->bytesAvailable() > maxRequestBytes) {
        qCWarning(lcInstance) << "request too long; connection dropped";
        drop(socket);
    }
}

void SingleInstance::handle(QLocalSocket* socket, const QString& line) {
    if (line == QLatin1String("raise")) {
        emit raiseRequested();
    } else if (line.startsWith(QLatin1String("open "))) {
        emit addressReceived(line.mid(5));
    } else if (line == QLatin1String("ping")) {
        QByteArray answer = "pong";
        // With the status "ready" the client gets "pong ready"; with no status function set, just
        // "pong".
        if (status_) answer += ' ' + status_().toUtf8();
        socket->write(answer + '\n');
    } else if (line == QLatin1String("quit")) {
        emit quitRequested();
    } else {
        qCWarning(lcInstance) << "unknown request ignored";
    }
}

// timeoutMs bounds each wait separately, so a ping can block for longer than that in total. For
// other requests an empty string means the line was written, not that it was acted on.
std::optional<QString> SingleInstance::send(const QString& socketPath, const QString& request, int timeoutMs) {
    if (socketPath.isEmpty()) return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return std::nullopt;
    QByteArray line = request.toUtf8();
    // A line feed inside the request would split it into two requests at the server.
    line.replace('\n', ' ');
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return std::nullopt;
    if (request != QLatin1String("ping")) {
        socket.disconnectFromServer();
        return QString();
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs)) return std::nullopt;
    }
    // At most 64 bytes are taken, so a longer status comes back cut.
    return QString::fromUtf8(socket.readLine(64)).trimmed();
}

}  // namespace vt
