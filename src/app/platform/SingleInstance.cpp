#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

#include <cerrno>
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
    if (::lstat(native.constData(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) return false;
    return true;
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

QString SingleInstance::defaultSocketPath() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!base.isEmpty() && QFileInfo(base).isDir()) {
        folder = base + QStringLiteral("/vellumtide");
    } else {
        folder = QDir::tempPath() + QStringLiteral("/vellumtide-") + QString::number(::getuid());
    }
    if (!privateFolder(folder)) {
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
        if (probe.waitForConnected(500)) return false;
    }
    // Nobody answered: whatever file is there belongs to a process that is gone.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    if (!server_->listen(socketPath_)) {
        qCWarning(lcInstance) << "cannot listen on" << socketPath_ << server_->errorString();
        delete server_;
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
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable() > 0) readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(maxRequestBytes + 1);
        if (!line.endsWith('\n')) {
            qCWarning(lcInstance) << "request too long; connection dropped";
            socket->abort();
            return;
        }
        handle(socket, QString::fromUtf8(line.chopped(1)));
    }
    if (socket->bytesAvailable() > maxRequestBytes) {
        qCWarning(lcInstance) << "request too long; connection dropped";
        socket->abort();
    }
}

void SingleInstance::handle(QLocalSocket* socket, const QString& line) {
    if (line == QLatin1String("raise")) {
        emit raiseRequested();
    } else if (line.startsWith(QLatin1String("open "))) {
        emit addressReceived(line.mid(5));
    } else if (line == QLatin1String("ping")) {
        QByteArray answer = "pong";
        if (status_) answer += ' ' + status_().toUtf8();
        socket->write(answer + '\n');
    } else if (line == QLatin1String("quit")) {
        emit quitRequested();
    } else {
        qCWarning(lcInstance) << "unknown request ignored";
    }
}

std::optional<QString> SingleInstance::send(const QString& socketPath, const QString& request, int timeoutMs) {
    if (socketPath.isEmpty()) return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return std::nullopt;
    QByteArray line = request.toUtf8();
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
    return QString::fromUtf8(socket.readLine(64)).trimmed();
}

}  // namespace vt
