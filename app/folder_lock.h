#pragma once
// One running copy per program folder. Two copies on one folder would each
// keep their own record counts and share the redo journals, and records would
// be lost; so start-up takes a lock file in the folder before it writes
// anything there, and holds it for the whole run.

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
    // Held while it lives; none where the folder takes no lock file (one
    // that cannot be written, where nothing else can be written either).
    std::unique_ptr<QLockFile> file;
    // Set when another running copy holds the folder.
    std::optional<LockHolder> holder;
    QString path;
};

// The lock file of a program folder.
QString folderLockPath(const QDir& folder);

// Takes the folder's lock. A lock left by a copy that is no longer running on
// this computer (killed, crashed) is taken over at once; one written on
// another computer is never taken over, however old.
FolderLock lockFolder(const QDir& folder);

// What a second copy says before it ends: who holds the folder.
QString folderInUseMessage(const LockHolder& holder, const QString& lockPath);

}  // namespace tolvern
