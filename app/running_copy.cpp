#include "app/running_copy.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tolvern {
namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kRaised = QByteArrayLiteral("raised\n");

// A peer of another user never reaches the user's 0700 runtime folder; the
// check keeps it so where the folder's permissions were loosened.
bool sameUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    const int fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

}  // namespace

QString runningCopySocket(const QDir& folder) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return {};
    const QByteArray key = QCryptographicHash::hash(
        QFile::encodeName(folder.canonicalPath().isEmpty() ? folder.absolutePath()
                                                           : folder.canonicalPath()),
        QCryptographicHash::Sha256);
    return runtime + QStringLiteral("/tolvern-") + QString::fromLatin1(key.toHex().left(32));
}

bool handOverToRunningCopy(const QString& socket, int timeoutMs) {
    if (socket.isEmpty()) return false;
    QLocalSocket peer;
    peer.connectToServer(socket);
    if (!peer.waitForConnected(timeoutMs) || !sameUser(peer)) return false;
    peer.write(kRaise);
    if (!peer.waitForBytesWritten(timeoutMs)) return false;
    QByteArray reply;
    while (!reply.endsWith('\n') && reply.size() < kRaised.size()) {
        if (!peer.waitForReadyRead(timeoutMs)) return false;
        reply += peer.read(kRaised.size() - reply.size());
    }
    return reply == kRaised;
}

RunningCopyServer::RunningCopyServer(const QString& socket, std::function<void()> raise,
                                     QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), raise_(std::move(raise)) {
    if (socket.isEmpty()) return;
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // This copy holds the folder's lock, so a socket left at the name is one
    // a killed copy could not remove.
    QLocalServer::removeServer(socket);
    server_->listen(socket);
    connect(server_, &QLocalServer::newConnection, this, &RunningCopyServer::answer);
}

bool RunningCopyServer::listening() const {
    return server_->isListening();
}

void RunningCopyServer::answer() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        if (!sameUser(*peer)) {
            peer->disconnectFromServer();
            continue;
        }
        const auto read = [this, peer] {
            if (!peer->canReadLine()) {
                // More than the request without a line end: no copy of ours.
                if (peer->bytesAvailable() > kRaise.size()) peer->disconnectFromServer();
                return;
            }
            if (peer->readLine(kRaise.size() + 1) == kRaise) {
                raise_();
                peer->write(kRaised);
                peer->flush();
            }
            peer->disconnectFromServer();
        };
        connect(peer, &QLocalSocket::readyRead, this, read);
        if (peer->bytesAvailable() > 0) read();
    }
}

}  // namespace tolvern
