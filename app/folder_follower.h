#pragma once
// A read-only copy follows the copy that edits its folder: when a data or
// list file changes, the books, the Search and Print lists and the reorder
// report show the change. Change events come from the kernel where the file
// system sends them; a check of each file's size, time and inode every two
// seconds serves where it sends none (many network shares). Both read
// metadata only. When the editing copy ends, the user is asked once whether
// to edit now.

#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/folder_lock.h"
#include "store/followed_file.h"
#include "store/read_only_folder.h"

namespace tolvern {

class MainWindow;
class Platform;

class FolderFollower : public QObject {
    Q_OBJECT
  public:
    static constexpr int kCheckEveryMs = 2000;

    FolderFollower(MainWindow& frame, Platform& platform, ReadOnlyFolder& fs, const QDir& folder,
                   std::optional<LockHolder> editor);
    ~FolderFollower() override;

    // Looks at the folder now: what a change event and the two-second check do.
    void check();
    // The copy took the folder's lock (the handover's Yes).
    bool editing() const { return lock_ != nullptr; }

  signals:
    // After the windows showed what changed.
    void followed();

  private:
    void watchFiles();
    void soon();
    void followName(const QString& name);
    void followEditor();
    void becomeWriter();

    MainWindow& frame_;
    Platform& platform_;
    ReadOnlyFolder& fs_;
    QDir folder_;
    QFileSystemWatcher watcher_;
    QTimer every_, soon_;
    QHash<QString, FileStamp> stamps_;
    // A book whose journal or undo note stands: looked at again shortly, for
    // at most a second, before it is read through them.
    QHash<QString, QElapsedTimer> waiting_;
    std::optional<LockHolder> editor_;
    bool offered_ = false;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace tolvern
