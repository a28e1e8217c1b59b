#include "app/folder_lock.h"

#include <QSysInfo>

namespace tolvern {

QString folderLockPath(const QDir& folder) {
    return folder.filePath(QStringLiteral(".tolvern.lock"));
}

FolderLock lockFolder(const QDir& folder) {
    FolderLock result;
    result.path = folderLockPath(folder);
    auto lock = std::make_unique<QLockFile>(result.path);
    // Never stale by age: a copy may stay open for weeks, and a lock from
    // another computer cannot be checked from here. On this computer a lock
    // whose process is gone is stale at once.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        result.file = std::move(lock);
        return result;
    }
    if (lock->error() != QLockFile::LockFailedError) return result;
    LockHolder holder;
    QString app;
    if (!lock->getLockInfo(&holder.pid, &holder.host, &app)) {
        // Held, but its holder cannot be read (being written this moment).
        holder.host = QSysInfo::machineHostName();
    }
    holder.otherHost = !holder.host.isEmpty() && holder.host != QSysInfo::machineHostName();
    result.holder = holder;
    return result;
}

QString folderInUseMessage(const LockHolder& holder, const QString& lockPath) {
    const QString who =
        holder.pid > 0
            ? QStringLiteral("process %1 on the computer \"%2\"").arg(holder.pid).arg(holder.host)
            : QStringLiteral("the computer \"%1\"").arg(holder.host);
    QString text = QStringLiteral(
                       "Tolvern is already open on this folder (%1).\n\n"
                       "Only one copy at a time may use the folder, so that no record is lost. "
                       "Switch to the open copy, or close it and start Tolvern again.")
                       .arg(who);
    if (holder.otherHost) {
        text += QStringLiteral(
                    "\n\nIf Tolvern no longer runs on \"%1\", delete the file %2 and start "
                    "Tolvern again.")
                    .arg(holder.host, QDir::toNativeSeparators(lockPath));
    }
    return text;
}

}  // namespace tolvern
