#pragma once
// One running copy per program folder. Two copies on one folder would each
// keep their own record counts and share the redo journals, and records would
// be lost; so start-up takes a lock file in the folder before it writes
// anything there, and holds it for the whole run. A copy that cannot take the
// lock does not run at all.

#include <QDir>
#include <QLockFile>
#include <memory>
#include <optional>

namespace tolvern {

// The copy that holds a folder's lock.
struct LockHolder {
    qint64 pid = 0;
    QString host;
    bool otherHost = false;
};

struct FolderLock {
    // Held while it lives. Exactly one of file, holder and problem is set.
    std::unique_ptr<QLockFile> file;
    // Set when another running copy holds the folder.
    std::optional<LockHolder> holder;
    // Set when the lock could not be taken for any other reason: the whole
    // message, saying why and, where it helps, how to free the folder.
    QString problem;
    QString path;
};

// The lock file of a program folder.
QString folderLockPath(const QDir& folder);

// Takes the folder's lock. A lock that no running copy on this computer
// holds (its copy was killed or crashed, the file is empty or not a lock
// file, it names a process that does not hold it) is taken over at once; one
// written on another computer is never taken over, however old. A lock file
// that cannot be made (a full disk, a folder that cannot be written) or that
// is no file at all is a problem, and nothing is left in the folder.
FolderLock lockFolder(const QDir& folder);

// What a second copy says before it ends: who holds the folder.
QString folderInUseMessage(const LockHolder& holder, const QString& lockPath);

}  // namespace tolvern
