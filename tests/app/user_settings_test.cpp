// What is remembered for the user between runs: the per-user data folder and
// its one-time move, the frame's place and arrangement, the folders the file
// dialogs start in.
#include "platform/qt/user_settings.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTest>

#include "app/main_window.h"
#include "app/remembered_frame.h"
#include "app/startup.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// An installed copy (a program folder beside its desktop entry) and a data
// home of its own.
class InstalledCopy : public ::testing::Test {
  protected:
    // Both variables' worth of setup happens before a test body runs: the old data home is read
    // first and only then replaced, so the destructor can put it back. From here on startUp()
    // finds its folders under home.
    InstalledCopy() {
        QDir(root.path("")).mkpath("bin");
        QDir(root.path("")).mkpath("share/applications");
        root.write("share/applications/tolvern.desktop", "[Desktop Entry]\n");
        savedHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.dir().path()));
    }
    // The destructor body runs before the members are destroyed, so the variable stops naming home
    // while that folder still exists.
    ~InstalledCopy() override { qputenv("XDG_DATA_HOME", savedHome_); }
    QString program() const { return root.path("bin"); }
    // The earlier folder is the inner of two with the same name. It differs from current() in case
    // as well as in depth, so both can stand side by side only where file names are
    // case-sensitive.
    QString earlier() const { return home.path("Tolvern/Tolvern"); }
    QString current() const { return home.path("tolvern"); }
    // The file is closed when f leaves scope, so all its bytes are on disk before a test calls
    // startUp(). A failed ASSERT here leaves only this helper, not the test that called it.
    void makeEarlier() const {
        QDir().mkpath(earlier());
        QFile f(earlier() + "/part.dat");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(13860, 'x'));
    }

    test::TempFolder root, home;
    QByteArray savedHome_;
};

TEST_F(InstalledCopy, UsesTheOneFolderUnderTheDataHome) {
    const StartupResult start = startUp(PosixFileSystem::instance(), program());
    EXPECT_EQ(start.folder.path(), current());
    EXPECT_TRUE(QFileInfo(current() + "/Backup").isDir());
    EXPECT_TRUE(start.notice.isEmpty());
}

// The block ends the first run's result, and the lock it carries, before the second run starts.
// The second run must then find the folder already in place and be able to lock it itself.
TEST_F(InstalledCopy, AnEarlierDoubledFolderMovesThereOnce) {
    makeEarlier();
    {
        const StartupResult start = startUp(PosixFileSystem::instance(), program());
        EXPECT_EQ(start.folder.path(), current());
        ASSERT_TRUE(start.lock.file) << "the moved folder is locked by this copy";
        EXPECT_FALSE(start.lock.holder);
        EXPECT_EQ(QFileInfo(current() + "/part.dat").size(), 13860) << "the records came along";
        EXPECT_FALSE(QFileInfo::exists(earlier()));
        EXPECT_FALSE(QFileInfo::exists(home.path("Tolvern"))) << "the empty folder above goes";
        EXPECT_TRUE(start.notice.isEmpty());
    }
    const StartupResult again = startUp(PosixFileSystem::instance(), program());
    EXPECT_EQ(again.folder.path(), current());
    EXPECT_TRUE(again.lock.file) << "no lock left behind by the move";
}

// An empty current() is enough to count as a second folder. Nothing is merged: both runs work in
// the earlier one, and only the first has a notice, so that it was given must be remembered
// outside StartupResult.
TEST_F(InstalledCopy, WithBothFoldersTheEarlierStaysAndThatIsSaidOnce) {
    makeEarlier();
    QDir().mkpath(current());
    {
        const StartupResult start = startUp(PosixFileSystem::instance(), program());
        EXPECT_EQ(start.folder.path(), earlier());
        EXPECT_TRUE(start.notice.contains(QDir::toNativeSeparators(current())))
            << start.notice.toStdString();
    }
    const StartupResult again = startUp(PosixFileSystem::instance(), program());
    EXPECT_EQ(again.folder.path(), earlier());
    EXPECT_TRUE(again.notice.isEmpty()) << "said once";
    EXPECT_TRUE(QFileInfo::exists(current())) << "nothing deleted";
}

TEST_F(InstalledCopy, AnEarlierFolderInUseIsNotMoved) {
    makeEarlier();
    // The lock is kept in a named variable because it has to last until the end of the test. A
    // temporary would be gone before startUp() looks at the folder.
    const FolderLock other = lockFolder(QDir(earlier()));
    ASSERT_TRUE(other.file);
    const StartupResult start = startUp(PosixFileSystem::instance(), program());
    EXPECT_EQ(start.folder.path(), earlier());
    EXPECT_TRUE(start.lock.holder) << "the copy there holds it: the usual message follows";
    EXPECT_FALSE(QFileInfo::exists(current()));
}

TEST(StartFolders, TheLastFolderOfEachKindElseDocuments) {
    test::TempFolder a, b;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Documents may not exist on a machine that runs the tests; the home folder is then the
    // expected answer.
    const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    EXPECT_EQ(startFolder("nothing-yet"), fallback);
    // A file path goes in and its folder comes out: a/parts.csv gives a. The files are never
    // created, so only the folder has to exist.
    rememberFolder("export", a.path("parts.csv"));
    rememberFolder("pdf", b.path("order.pdf"));
    EXPECT_EQ(startFolder("export"), a.dir().path());
    EXPECT_EQ(startFolder("pdf"), b.dir().path());
    {
        // This folder is removed at the end of the block, which leaves a remembered path with
        // nothing behind it.
        test::TempFolder gone;
        rememberFolder("import", gone.path("x.csv"));
    }
    EXPECT_EQ(startFolder("import"), fallback) << "a folder that is gone is not offered";
}

TEST(RememberedFrameTest, PlaceAndArrangementSurviveARestart) {
    // Without this, a place saved by another test would be restored and the first frame would not
    // open maximized.
    userSettings()->clear();
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    const QRect place(40, 30, 600, 400);  // inside the offscreen screen
    {
        // The frame is declared before the object that refers to it, so it is destroyed after it.
        // The block ends both before the second pair reads what was remembered.
        MainWindow frame(platform, PosixFileSystem::instance(), folder.dir());
        RememberedFrame remembered(frame, *frame.mdiArea(), frame.registry());
        remembered.show();
        EXPECT_TRUE(frame.isMaximized()) << "maximized the first time";
        frame.showNormal();
        frame.setGeometry(place);
        // No book is open yet, so what is carried over is the chosen arrangement and not the
        // position of any window.
        frame.findChild<QAction*>("mnutile")->trigger();
        frame.close();
    }
    MainWindow frame(platform, PosixFileSystem::instance(), folder.dir());
    RememberedFrame remembered(frame, *frame.mdiArea(), frame.registry());
    remembered.show();
    EXPECT_FALSE(frame.isMaximized());
    EXPECT_EQ(frame.geometry(), place);
    // Tiled again as books open: none stands maximized.
    frame.dispatch("Parts");
    frame.dispatch("Book");
    const auto subs = frame.mdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    for (QMdiSubWindow* sub : subs) EXPECT_FALSE(sub->isMaximized());
    // With two books open, a full-width window means they are stacked in rows, not set side by
    // side.
    EXPECT_EQ(subs[0]->width(), frame.mdiArea()->viewport()->width()) << "tiled";
    // The user maximizes one: the next open maximized again.
    subs[0]->showMaximized();
    frame.dispatch("PO");
    EXPECT_TRUE(frame.mdiArea()->activeSubWindow()->isMaximized());
    frame.mdiArea()->closeAllSubWindows();
}

}  // namespace
}  // namespace tolvern
