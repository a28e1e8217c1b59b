#pragma once
// One running copy per user and folder: a second launch on a folder that this
// user's running copy holds hands over to it (the running copy brings its
// frame to the front) and ends, instead of refusing. The two meet on a local
// socket in the user's runtime folder, named after the folder.

#include <QDir>
#include <QObject>
#include <functional>

class QLocalServer;

namespace tolvern {

// The socket of the copy running on `folder`; empty when the user has no
// private runtime folder.
QString runningCopySocket(const QDir& folder);

// Asks the copy listening at `socket` to come to the front. True once it has
// said so; false when no copy of this user answers within `timeoutMs`.
bool handOverToRunningCopy(const QString& socket, int timeoutMs = 5000);

// Listens at `socket` for the copies started after this one, and calls
// `raise` for each that hands over. Only the same user's copies are answered.
class RunningCopyServer : public QObject {
  public:
    RunningCopyServer(const QString& socket, std::function<void()> raise,
                      QObject* parent = nullptr);
    bool listening() const;

  private:
    void answer();
    QLocalServer* server_;
    std::function<void()> raise_;
};

}  // namespace tolvern
