// One running copy per program folder: the lock that start-up takes, who a
// second copy is told holds it, and locks left by a copy that died.
#include "app/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QLockFile>
#include <QSysInfo>

#include "app/startup.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

QStringList entries(const test::TempFolder& folder) {
    QStringList out;
    QDirIterator it(folder.dir().path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << folder.dir().relativeFilePath(it.next());
    out.sort();
    return out;
}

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
    EXPECT_FALSE(folder.exists(".tolvern.lock"));
    EXPECT_TRUE(lockFolder(folder.dir()).file);
}

TEST(FolderLock, ASecondStartUpWritesNothing) {
    test::TempFolder folder;
    const QString before = QDir::currentPath();
    const StartupResult first = startUp(PosixFileSystem::instance(), folder.dir().path());
    ASSERT_FALSE(first.lock.holder);
    ASSERT_TRUE(first.lock.file);
    QDir::setCurrent(before);

    // A fresh folder that another copy holds: no Backup, nothing but the lock.
    test::TempFolder held;
    QLockFile other(held.path(".tolvern.lock"));
    ASSERT_TRUE(other.tryLock(0));
    const StartupResult second = startUp(PosixFileSystem::instance(), held.dir().path());
    ASSERT_TRUE(second.lock.holder);
    EXPECT_TRUE(startUpInFolder(PosixFileSystem::instance(), held.dir().path()).lock.holder)
        << "a folder named on the command line is locked the same way";
    EXPECT_EQ(entries(held), QStringList{".tolvern.lock"});
    EXPECT_EQ(QDir::currentPath(), before) << "not even the current directory moved";
}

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

    const FolderLock whileRunning = lockFolder(folder.dir());
    ASSERT_TRUE(whileRunning.holder) << "the running copy holds it";
    EXPECT_EQ(whileRunning.holder->pid, child);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(folder.exists(".tolvern.lock")) << "a killed copy leaves its lock file";

    const FolderLock next = lockFolder(folder.dir());
    EXPECT_TRUE(next.file) << "the next start takes the folder over at once";
    EXPECT_FALSE(next.holder);
    qint64 pid = 0;
    QString host, app;
    ASSERT_TRUE(next.file->getLockInfo(&pid, &host, &app));
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
}

TEST(FolderLock, ALockFromAnotherComputerIsNeverTakenOver) {
    test::TempFolder folder;
    // As the copy on the other computer wrote it, a year ago.
    const QByteArray written = "4242\ntolvern\nworkshop-pc\n";
    folder.write(".tolvern.lock", written);
    QFile file(folder.path(".tolvern.lock"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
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

}  // namespace
}  // namespace tolvern
