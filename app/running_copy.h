#pragma once
// One running copy per user and folder: a second launch on a folder that this
// user's running copy holds hands over to it (the running copy brings its
// frame to the front) and ends, instead of refusing. The two meet on a local
// socket in the user's runtime folder, named after the folder. The socket is
// a plain AF_UNIX one watched by the event loop: a network module for one
// line each way would cost every start-up its loading.

#include <QDir>
#include <QObject>
#include <functional>
#include <list>
#include <memory>

class QSocketNotifier;

namespace tolvern {

// The socket of the copy running on `folder`; empty when the user has no
// private runtime folder.
QString runningCopySocket(const QDir& folder);

// Asks the copy listening at `socket` to come to the front. True once it has
// said so; false when no copy of this user answers within `timeoutMs`.
bool handOverToRunningCopy(const QString& socket, int timeoutMs = 5000);

// A socket bound at its name and listening, made without the event loop (on
// a worker while Qt sets up the display): a copy that connects meanwhile
// waits in its queue until a RunningCopyServer takes the socket over and
// answers. One never taken over is closed and its name removed.
class ListeningSocket {
  public:
    ListeningSocket() = default;
    explicit ListeningSocket(const QString& socket);
    ListeningSocket(ListeningSocket&& other) noexcept;
    ListeningSocket& operator=(ListeningSocket&& other) noexcept;
    ~ListeningSocket();
    bool listening() const { return fd_ >= 0; }

  private:
    friend class RunningCopyServer;
    void close();
    QString path_;
    int fd_ = -1;
};

// Listens at `socket` for the copies started after this one, and calls
// `raise` for each that hands over. Only the same user's copies are answered.
class RunningCopyServer : public QObject {
  public:
    RunningCopyServer(const QString& socket, std::function<void()> raise,
                      QObject* parent = nullptr);
    // Answers on a socket made beforehand, from now on.
    RunningCopyServer(ListeningSocket socket, std::function<void()> raise,
                      QObject* parent = nullptr);
    ~RunningCopyServer() override;
    bool listening() const;

  private:
    struct Peer;
    void answer();
    void read(Peer* peer);
    void drop(Peer* peer);
    ListeningSocket socket_;
    QSocketNotifier* notifier_ = nullptr;
    std::list<std::unique_ptr<Peer>> peers_;
    std::function<void()> raise_;
};

}  // namespace tolvern
