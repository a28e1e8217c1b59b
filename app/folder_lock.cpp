#include "app/folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSysInfo>
#include <QThread>
#include <cerrno>

#include "engine/write_failure.h"
#include "store/file_kind.h"
#include "store/file_system.h"

namespace tolvern {
namespace {

QString cannotLock(const QString& why) {
    return QStringLiteral("Tolvern cannot lock its folder: %1.").arg(why);
}

// Why a lock file could not be made. QLockFile keeps no errno, so the same
// steps are made once more with a file of our own, which is removed again.
QString whyNotMade(const QString& lockPath) {
    const QByteArray probe = QFile::encodeName(lockPath + QStringLiteral(".probe"));
    int err = 0;
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = errno;
    } else {
        const QByteArray content = QByteArray::number(QCoreApplication::applicationPid()) +
                                   "\ntolvern\n" + QSysInfo::machineHostName().toUtf8() + '\n';
        if (::write(fd, content.constData(), size_t(content.size())) != content.size())
            err = errno == 0 ? ENOSPC : errno;
        else if (::fsync(fd) != 0)
            err = errno;
        ::close(fd);
        ::unlink(probe.constData());
    }
    const QString why = err == 0 ? QString() : writeFailureReason(classifyErrno(err, lockPath));
    return why.isEmpty() ? QStringLiteral("the lock file %1 could not be made")
                               .arg(QDir::toNativeSeparators(lockPath))
                         : why;
}

bool readable(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::optional<LockHolder> holderOf(QLockFile& lock) {
    LockHolder holder;
    QString app;
    if (!lock.getLockInfo(&holder.pid, &holder.host, &app)) return std::nullopt;
    holder.otherHost = !holder.host.isEmpty() && holder.host != QSysInfo::machineHostName();
    return holder;
}

}  // namespace

QString folderLockPath(const QDir& folder) {
    return folder.filePath(QStringLiteral(".tolvern.lock"));
}

FolderLock lockFolder(const QDir& folder) {
    FolderLock result;
    result.path = folderLockPath(folder);
    const QString shown = QDir::toNativeSeparators(result.path);
    auto lock = std::make_unique<QLockFile>(result.path);
    // Never stale by age: a copy may stay open for weeks, and a lock from
    // another computer cannot be checked from here. On this computer a lock
    // whose process is gone is stale at once.
    lock->setStaleLockTime(0);
    // A few rounds: a lock taken over may be taken by a copy starting beside us.
    for (int round = 0; round < 3; ++round) {
        if (lock->tryLock(0)) {
            result.file = std::move(lock);
            return result;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            result.problem = cannotLock(whyNotMade(result.path));
            return result;
        }
        switch (pathKind(result.path, false)) {
            case PathKind::Missing:
                continue;  // removed this moment by the copy that held it
            case PathKind::File:
                break;
            default:
                result.problem =
                    cannotLock(QStringLiteral("%1 is %2, not a lock file. Move it out of the way "
                                              "(after keeping what it holds) and start Tolvern "
                                              "again")
                                   .arg(shown, pathKind(result.path, false) == PathKind::Link
                                                   ? QStringLiteral("a symbolic link")
                                                   : describeNonFile(result.path)));
                return result;
        }
        std::optional<LockHolder> holder = holderOf(*lock);
        if (!holder && !readable(result.path)) {
            result.problem = cannotLock(
                QStringLiteral("its lock file %1 cannot be read (permission was denied). If no "
                               "copy of Tolvern is open on this folder, delete that file and "
                               "start Tolvern again")
                    .arg(shown));
            return result;
        }
        if (!holder) {
            // Empty or not a lock file. A copy that has just made it writes
            // its name next: look again a moment later before taking it over.
            QThread::msleep(200);
            holder = holderOf(*lock);
        }
        if (holder && holder->otherHost) {
            result.holder = holder;
            return result;
        }
        // Every running copy keeps its lock file locked (flock), and taking
        // it over fails while one does: so a lock that names a process still
        // running here but working on another folder, or names nobody, is
        // taken over, and one held by a live copy stays.
        if (!lock->removeStaleLockFile()) {
            if (!holder) holder = LockHolder{0, QSysInfo::machineHostName(), false};
            result.holder = holder;
            return result;
        }
    }
    // Taken over and taken again each round by other copies starting now.
    result.holder = holderOf(*lock).value_or(LockHolder{0, QSysInfo::machineHostName(), false});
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
