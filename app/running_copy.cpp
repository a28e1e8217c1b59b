#include "app/running_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

namespace tolvern {
namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kRaised = QByteArrayLiteral("raised\n");

// A peer of another user never reaches the user's 0700 runtime folder; the
// check keeps it so where the folder's permissions were loosened.
bool sameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// The address of `path`; none where the name does not fit.
std::optional<sockaddr_un> addressOf(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return address;
}

int newSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), INT_MAX)));
        if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (n == 0 || errno != EINTR) return false;
    }
}

// Binds `fd` at `path` with the socket file readable by its owner alone from
// the start: made in a private folder beside it, then moved into place.
bool bindPrivately(int fd, const QByteArray& path) {
    const int slash = int(path.lastIndexOf('/'));
    QByteArray staging = path.left(slash + 1) + ".tolvern-XXXXXX";
    if (!::mkdtemp(staging.data())) return false;
    const QByteArray inside = staging + "/s";
    const auto address = addressOf(inside);
    bool bound = address &&
                 ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
                 ::chmod(inside.constData(), S_IRUSR | S_IWUSR) == 0 &&
                 ::rename(inside.constData(), path.constData()) == 0;
    if (!bound) ::unlink(inside.constData());
    ::rmdir(staging.constData());
    return bound;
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
    const auto address = addressOf(QFile::encodeName(socket));
    if (!address) return false;
    const int fd = newSocket();
    if (fd < 0) return false;
    const QDeadlineTimer deadline(timeoutMs);
    const auto talk = [&] {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
            // A listener whose queue is full takes us once it has room.
            if (errno != EAGAIN && errno != EINPROGRESS) return false;
            int error = 0;
            socklen_t size = sizeof error;
            if (!waitFor(fd, POLLOUT, deadline) ||
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
                return false;
        }
        if (!sameUser(fd)) return false;
        qsizetype sent = 0;
        while (sent < kRaise.size()) {
            const ssize_t n = ::send(fd, kRaise.constData() + sent,
                                     std::size_t(kRaise.size() - sent), MSG_NOSIGNAL);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            else if (n < 0 && errno == EAGAIN && !waitFor(fd, POLLOUT, deadline))
                return false;
        }
        QByteArray reply;
        while (!reply.endsWith('\n') && reply.size() < kRaised.size()) {
            char bytes[16];
            const ssize_t n =
                ::recv(fd, bytes, std::size_t(kRaised.size() - reply.size()), MSG_DONTWAIT);
            if (n > 0)
                reply.append(bytes, n);
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                return false;
            else if (errno == EAGAIN && !waitFor(fd, POLLIN, deadline))
                return false;
        }
        return reply == kRaised;
    };
    const bool raised = talk();
    ::close(fd);
    return raised;
}

struct RunningCopyServer::Peer {
    int fd;
    QSocketNotifier* notifier;
    QByteArray received;
};

ListeningSocket::ListeningSocket(const QString& socket) {
    const QByteArray path = QFile::encodeName(socket);
    if (!addressOf(path)) return;
    fd_ = newSocket();
    if (fd_ < 0) return;
    // This copy holds the folder's lock, so a socket left at the name is one
    // a killed copy could not remove: the new one is moved over it.
    if (!bindPrivately(fd_, path) || ::listen(fd_, 16) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    path_ = socket;
}

ListeningSocket::ListeningSocket(ListeningSocket&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

ListeningSocket& ListeningSocket::operator=(ListeningSocket&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ListeningSocket::~ListeningSocket() {
    close();
}

void ListeningSocket::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(QFile::encodeName(path_).constData());
}

RunningCopyServer::RunningCopyServer(const QString& socket, std::function<void()> raise,
                                     QObject* parent)
    : RunningCopyServer(ListeningSocket(socket), std::move(raise), parent) {}

RunningCopyServer::RunningCopyServer(ListeningSocket socket, std::function<void()> raise,
                                     QObject* parent)
    : QObject(parent), socket_(std::move(socket)), raise_(std::move(raise)) {
    if (!socket_.listening()) return;
    notifier_ = new QSocketNotifier(socket_.fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &RunningCopyServer::answer);
    // Copies that connected before the event loop ran wait in the queue; the
    // notifier sees them as soon as the loop looks.
}

RunningCopyServer::~RunningCopyServer() {
    for (const auto& peer : peers_) ::close(peer->fd);
    // The notifier goes before the socket it watches closes.
    delete notifier_;
}

bool RunningCopyServer::listening() const {
    return socket_.listening();
}

void RunningCopyServer::answer() {
    for (;;) {
        const int fd = ::accept4(socket_.fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // none waiting (or none to be had now)
        }
        if (!sameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto peer = std::make_unique<Peer>(
            Peer{fd, new QSocketNotifier(fd, QSocketNotifier::Read, this), {}});
        Peer* raw = peer.get();
        peers_.push_back(std::move(peer));
        connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { read(raw); });
        read(raw);
    }
}

void RunningCopyServer::read(Peer* peer) {
    char bytes[64];
    for (;;) {
        const ssize_t n = ::recv(peer->fd, bytes, sizeof bytes, 0);
        if (n > 0) {
            peer->received.append(bytes, n);
            if (peer->received.contains('\n')) break;
            // More than the request without a line end: no copy of ours.
            if (peer->received.size() > kRaise.size()) return drop(peer);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;  // the rest is still on its way
        return drop(peer);                     // gone, or failed
    }
    const qsizetype end = peer->received.indexOf('\n') + 1;
    if (peer->received.left(end) == kRaise) {
        raise_();
        // A few bytes into an empty socket buffer: they fit at once.
        [[maybe_unused]] const ssize_t n =
            ::send(peer->fd, kRaised.constData(), std::size_t(kRaised.size()), MSG_NOSIGNAL);
    }
    drop(peer);
}

void RunningCopyServer::drop(Peer* peer) {
    // Called from the peer's own notifier: the notifier goes once it returns.
    peer->notifier->setEnabled(false);
    peer->notifier->deleteLater();
    ::close(peer->fd);
    peers_.remove_if([peer](const auto& p) { return p.get() == peer; });
}

}  // namespace tolvern
