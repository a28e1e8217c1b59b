// One running copy per program folder: the lock that start-up takes, who a
// second copy is told holds it, and locks left by a copy that died.
#include "app/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QLockFile>
#include <QSysInfo>
#include <cstring>

#include "app/startup.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace tolvern {
namespace {

// Lists everything below a folder by relative path, subfolders included, for comparing before and
// after. Hidden entries must be asked for: the lock file's name begins with a dot and would
// otherwise be missing from the list.
QStringList entries(const QDir& dir) {
    QStringList out;
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << dir.relativeFilePath(it.next());
    // QDirIterator promises no order, so two listings of the same folder compare equal only once
    // sorted.
    out.sort();
    return out;
}

// A child that holds the lock of `folder` until it is killed.
struct LockingChild {
    // Above 0 only while a child that reported the lock as held is there; -1 tells the test that
    // the set-up failed.
    pid_t pid = -1;
    // Returns only after the child has tried to take the lock: the parent blocks on the pipe until
    // the child writes 'y' or 'n'. A test can thus rely on the lock being there, with no sleeping
    // or polling.
    explicit LockingChild(const QDir& folder) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            FolderLock lock = lockFolder(folder);
            const char held = lock.file ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1) ::_exit(2);
            // The child must never leave this loop. Returning would destroy its lock, and the
            // child would go on to run the rest of the test as a second process.
            for (;;) ::pause();  // until killed
        }
        ::close(ready[1]);
        char held = 0;
        // The parent has closed its own writing end by now, so a child that dies early makes read
        // return 0 instead of leaving the parent waiting forever.
        if (::read(ready[0], &held, 1) != 1 || held != 'y') pid = -1;
        ::close(ready[0]);
    }
    // SIGKILL gives the child no chance to tidy up, so its lock file stays in the folder. The wait
    // afterwards collects the child, so no zombie is left under its pid.
    ~LockingChild() {
        // This guard matters: kill with pid -1 would signal every process the test may signal, and
        // with 0 its whole process group.
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
};

// The same listing for a TempFolder, again with hidden entries and sorted.
QStringList entries(const test::TempFolder& folder) {
    QStringList out;
    QDirIterator it(folder.dir().path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << folder.dir().relativeFilePath(it.next());
    out.sort();
    return out;
}

// Both locks are taken in this one process, so the holder that the second is told about is the
// test itself: its own pid and host, with otherHost false.
TEST(FolderLock, TwoCopiesCannotBothHoldAFolder) {
    test::TempFolder folder;
    FolderLock first = lockFolder(folder.dir());
    ASSERT_TRUE(first.file);
    EXPECT_FALSE(first.holder);
    EXPECT_EQ(first.path, folder.path(".tolvern.lock"));

    const FolderLock second = lockFolder(folder.dir());
    EXPECT_FALSE(second.file);
    ASSERT_TRUE(second.holder);
    EXPECT_EQ(second.holder->pid, QCoreApplication::applicationPid());
    EXPECT_EQ(second.holder->host, QSysInfo::machineHostName());
    EXPECT_FALSE(second.holder->otherHost);
    const QString text = folderInUseMessage(*second.holder, second.path);
    EXPECT_TRUE(text.startsWith("Tolvern is already open on this folder (process " +
                                QString::number(QCoreApplication::applicationPid()) +
                                " on the computer \"" + QSysInfo::machineHostName() + "\")."))
        << text.toStdString();

    // Once the first copy ends, the folder is free again.
    first.file.reset();
    // Giving up the lock also removes its file, unlike the death of a killed copy.
    EXPECT_FALSE(folder.exists(".tolvern.lock"));
    // The lock is a temporary here and is released again at the end of the statement.
    EXPECT_TRUE(lockFolder(folder.dir()).file);
}

TEST(FolderLock, ASecondStartUpWritesNothing) {
    test::TempFolder folder;
    // A start that succeeds may move the current directory. It is put back before the second half,
    // so that the last check shows whether the refused starts moved it.
    const QString before = QDir::currentPath();
    const StartupResult first = startUp(PosixFileSystem::instance(), folder.dir().path());
    ASSERT_FALSE(first.lock.holder);
    ASSERT_TRUE(first.lock.file);
    QDir::setCurrent(before);

    // A fresh folder that another copy holds: no Backup, nothing but the lock.
    test::TempFolder held;
    // A plain QLockFile on the same name plays the other copy. It must stay alive until the end of
    // the test, since its destructor would free the folder.
    QLockFile other(held.path(".tolvern.lock"));
    ASSERT_TRUE(other.tryLock(0));
    const StartupResult second = startUp(PosixFileSystem::instance(), held.dir().path());
    ASSERT_TRUE(second.lock.holder);
    EXPECT_TRUE(startUpInFolder(PosixFileSystem::instance(), held.dir().path()).lock.holder)
        << "a folder named on the command line is locked the same way";
    EXPECT_EQ(entries(held), QStringList{".tolvern.lock"});
    EXPECT_EQ(QDir::currentPath(), before) << "not even the current directory moved";
}

// Uses the same pipe handshake as LockingChild, written out because this test must kill the child
// midway and look at what it leaves behind.
TEST(FolderLock, ALockOfAKilledCopyIsTakenOverAtOnce) {
    test::TempFolder folder;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FolderLock lock = lockFolder(folder.dir());
        const char held = lock.file ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1) ::_exit(2);
        for (;;) ::pause();  // until killed
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(held, 'y');

    // While the child lives, its lock must be respected. This also shows that the later takeover
    // comes from its death and not from a lock that never worked.
    const FolderLock whileRunning = lockFolder(folder.dir());
    ASSERT_TRUE(whileRunning.holder) << "the running copy holds it";
    EXPECT_EQ(whileRunning.holder->pid, child);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // The child must be collected before the next attempt: a killed but uncollected process still
    // exists under its pid and could pass for a running copy.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(folder.exists(".tolvern.lock")) << "a killed copy leaves its lock file";

    const FolderLock next = lockFolder(folder.dir());
    EXPECT_TRUE(next.file) << "the next start takes the folder over at once";
    EXPECT_FALSE(next.holder);
    // Reads the pid back from the lock file, which shows that it was written anew and no longer
    // names the dead child.
    qint64 pid = 0;
    QString host, app;
    ASSERT_TRUE(next.file->getLockInfo(&pid, &host, &app));
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
}

// A pid from another computer can't be looked up on this one, so neither its absence here nor the
// lock's age proves that copy dead. The lock is reported with otherHost set, and the user is told
// which file to delete.
TEST(FolderLock, ALockFromAnotherComputerIsNeverTakenOver) {
    test::TempFolder folder;
    // As the copy on the other computer wrote it, a year ago.
    const QByteArray written = "4242\ntolvern\nworkshop-pc\n";
    folder.write(".tolvern.lock", written);
    QFile file(folder.path(".tolvern.lock"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The age is set through an open file, as setFileTime requires. A lock judged by age alone
    // would count as abandoned after a year and be taken over.
    file.setFileTime(QDateTime::currentDateTime().addYears(-1), QFileDevice::FileModificationTime);
    file.close();

    const FolderLock lock = lockFolder(folder.dir());
    EXPECT_FALSE(lock.file);
    ASSERT_TRUE(lock.holder);
    EXPECT_EQ(lock.holder->pid, 4242);
    EXPECT_EQ(lock.holder->host, "workshop-pc");
    EXPECT_TRUE(lock.holder->otherHost);
    EXPECT_EQ(folder.read(".tolvern.lock"), written) << "left as it is";
    const QString text = folderInUseMessage(*lock.holder, lock.path);
    EXPECT_TRUE(text.contains("process 4242 on the computer \"workshop-pc\""))
        << text.toStdString();
    EXPECT_TRUE(text.contains("If Tolvern no longer runs on \"workshop-pc\", delete the file " +
                              folder.path(".tolvern.lock")))
        << text.toStdString();
}

// Lock files that no running copy holds, and lock files that are not files.
TEST(FolderLock, ALockFileThatIsNoLockIsTakenOverOrNamed) {
    // takenOver rows expect a lock and an empty problem; the others expect no lock and a problem
    // containing said. No row expects a holder.
    struct Case {
        const char* name;
        QByteArray content;
        // True makes .tolvern.lock a directory, which must not be removed to make room for a lock.
        bool folder;
        bool takenOver;
        // Null where the lock is taken over; it is read only in the branch for a lock that was
        // refused.
        const char* said;
    };
    const Case cases[] = {
        {"empty", "", false, true, nullptr},
        {"garbage", "\x01\xff not a lock\n\n", false, true, nullptr},
        {"no pid", "\ntolvern\nhost\n", false, true, nullptr},
        {"folder", {}, true, false, "is a folder, not a lock file. Move it out of the way"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        if (c.folder)
            ASSERT_TRUE(folder.dir().mkdir(".tolvern.lock"));
        else
            folder.write(".tolvern.lock", c.content);
        const FolderLock lock = lockFolder(folder.dir());
        EXPECT_EQ(bool(lock.file), c.takenOver);
        EXPECT_FALSE(lock.holder) << "never \"already open\" for a lock nobody holds";
        if (c.takenOver) {
            qint64 pid = 0;
            QString host, app;
            ASSERT_TRUE(lock.file->getLockInfo(&pid, &host, &app));
            // The old content must be gone: the file now names this process.
            EXPECT_EQ(pid, QCoreApplication::applicationPid());
            EXPECT_TRUE(lock.problem.isEmpty());
        } else {
            EXPECT_TRUE(lock.problem.startsWith("Tolvern cannot lock its folder: " +
                                                folder.path(".tolvern.lock")))
                << lock.problem.toStdString();
            EXPECT_TRUE(lock.problem.contains(c.said)) << lock.problem.toStdString();
            EXPECT_TRUE(QFileInfo(folder.path(".tolvern.lock")).isDir()) << "left as it is";
        }
    }
}

// A lock file copied from another folder names a live copy of the program
// that holds a different lock: it does not hold this folder.
TEST(FolderLock, ALiveCopyOfAnotherFolderDoesNotHoldThisOne) {
    // Two folders, each with its own lock: the child holds the one in other, and folder gets only
    // a copy of that file.
    test::TempFolder other, folder;
    const LockingChild child(other.dir());
    ASSERT_GT(child.pid, 0);
    folder.write(".tolvern.lock", other.read(".tolvern.lock"));
    // Makes sure the copied text really names the live child, for example "1234" and a line break
    // for pid 1234. Otherwise the takeover below could succeed just because the pid is dead. The
    // pid in the file is therefore not enough to call a folder held.
    ASSERT_TRUE(other.read(".tolvern.lock").startsWith(QByteArray::number(child.pid) + '\n'));

    const FolderLock lock = lockFolder(folder.dir());
    EXPECT_TRUE(lock.file) << "taken over";
    EXPECT_FALSE(lock.holder);
    // Taking over the copy must not disturb the original: the child is still reported as holder of
    // its own folder.
    const FolderLock stillHeld = lockFolder(other.dir());
    ASSERT_TRUE(stillHeld.holder) << "the child's own folder stays its own";
    EXPECT_EQ(stillHeld.holder->pid, child.pid);
}

// Cases that need file modes to count: a read-only folder, a lock file
// nobody may read. Nothing is written, and the message says why.
TEST(FolderLock, AFolderThatCannotBeLockedIsSaidAndLeftAlone) {
    struct Case {
        const char* name;
        // True: the folder stays writable but its lock file gets mode 0. False: there is no lock
        // file and the folder itself is set to 0555, so none can be created.
        bool unreadableLock;
        const char* said;
    };
    const Case cases[] = {
        {"read-only folder", false, "Tolvern cannot lock its folder: permission was denied."},
        {"unreadable lock file", true, "cannot be read (permission was denied). If no copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        test::handOver(folder.dir().path());
        if (c.unreadableLock) {
            folder.write(".tolvern.lock", "123\ntolvern\nhost\n");
            ::chmod(QFile::encodeName(folder.path(".tolvern.lock")).constData(), 0);
        } else {
            ::chmod(QFile::encodeName(folder.dir().path()).constData(), 0555);
        }
        // Taken after the set-up, so the unreadable lock file is part of the list and must still
        // be there afterwards.
        const QStringList before = entries(folder);
        // Root would pass over these modes and get the lock, so the start runs through
        // runUnprivileged. Its status is checked outside, where 0 is expected.
        const int status = test::runUnprivileged([&] {
            const StartupResult start =
                startUpInFolder(PosixFileSystem::instance(), folder.dir().path());
            EXPECT_FALSE(start.lock.file);
            EXPECT_FALSE(start.lock.holder);
            EXPECT_TRUE(start.lock.problem.contains(c.said)) << start.lock.problem.toStdString();
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(entries(folder), before) << "nothing written";
        ::chmod(QFile::encodeName(folder.dir().path()).constData(), 0755);
    }
}

// A full disk at start-up: the lock cannot be written, and the copy must
// not run without it.
TEST(FolderLock, AFullDiskRefusesTheStartAndWritesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    test::TempFolder mountPoint;
    const QByteArray where = QFile::encodeName(mountPoint.dir().path());
    // A tmpfs of 64k is a disk of its own that fills at once: sixteen blocks of 4096 bytes,
    // without touching the space of the real disk.
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    // Unmounts on every way out, including a failed ASSERT. Being declared after mountPoint it is
    // destroyed first, so the tmpfs is gone before the folder beneath it is cleaned up. MNT_DETACH
    // works even if something still uses the mount.
    struct Unmount {
        QByteArray where;
        ~Unmount() { ::umount2(where.constData(), MNT_DETACH); }
    } unmount{where};
    // Filled to the last byte by an unbuffered writer.
    {
        const int fd = ::open((where + "/filler").constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'x');
        // Whole blocks until write fails, then single bytes for any space too small for a block.
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
    }
    const QDir dir(mountPoint.dir().path());
    // Taken once the disk is full, so filler is in the list and only what the start adds or
    // removes makes a difference.
    const QStringList before = entries(dir);
    const QString current = QDir::currentPath();

    const StartupResult start = startUpInFolder(PosixFileSystem::instance(), dir.path());
    EXPECT_FALSE(start.lock.file);
    EXPECT_FALSE(start.lock.holder);
    EXPECT_EQ(start.lock.problem, "Tolvern cannot lock its folder: the disk is full.");
    // On a full tmpfs a file can still be created, as an empty one needs no data page; only
    // writing to it fails. An empty lock file left behind would show up here.
    EXPECT_EQ(entries(dir), before) << "nothing written, not even Backup";
    EXPECT_EQ(QDir::currentPath(), current);
}

// Start-up finds the program folder before the application object exists;
// it is the one the application object names, wherever the copy was started.
TEST(FolderLock, TheProgramFolderIsTheOneTheApplicationNames) {
    // The current directory is moved elsewhere so that a folder worked out from it would come out
    // wrong. It is moved back before the temporary folder goes away.
    const QString current = QDir::currentPath();
    test::TempFolder elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.dir().path()));
    const QString found = programFolder();
    QDir::setCurrent(current);
    // Checked on its own because two empty paths would pass the comparison below.
    EXPECT_FALSE(found.isEmpty());
    EXPECT_EQ(found, QCoreApplication::applicationDirPath());
}

}  // namespace
}  // namespace tolvern
