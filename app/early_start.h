#pragma once
// Start-up's work in the folder on the work pool, begun before the
// application object exists (it needs none) so that it runs while Qt sets up
// the display: the folder's lock, taking back what a crash cut short,
// "Backup", and for the copy that edits, its hand-over socket listening.

#include <QString>
#include <optional>

#include "app/running_copy.h"
#include "app/startup.h"
#include "platform/work_pool.h"

namespace tolvern {

class EarlyStart {
  public:
    struct Started {
        StartupResult start;
        QString copies;  // the hand-over socket's name (runningCopySocket)
    };

    // As startUpInFolder in `folder` where one is named, else as startUp in
    // `programFolder`; where that is not known (empty) nothing begins until
    // started(), which then asks the application object.
    EarlyStart(FileSystem& fs, std::optional<QString> folder, QString programFolder, bool readOnly);
    EarlyStart(const EarlyStart&) = delete;
    EarlyStart& operator=(const EarlyStart&) = delete;

    // Waits for the folder's start-up and finishes it on this thread: the
    // result startUp gives. Called once, with the application object there.
    Started started();
    // Waits for the hand-over socket, which the work pool makes while the
    // frame is built: listening where this copy holds the folder's lock,
    // else none. Called once, after started(). A socket that is never taken
    // is closed and its name removed.
    ListeningSocket listening();

  private:
    Started prepare() const;
    FileSystem& fs_;
    std::optional<QString> folder_;
    QString programFolder_;
    bool readOnly_;
    // Last: they wait for their work before what it uses goes.
    PoolTask<Started> started_;
    PoolTask<ListeningSocket> listening_;
};

}  // namespace tolvern
