// The undo note of an import cut short: taken back only where it fits the
// book's files as they stand, and nothing reads or rewrites those files
// while it stands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDataStream>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <future>
#include <map>

#include "app/early_start.h"
#include "app/main_window.h"
#include "app/running_copy.h"
#include "app/startup.h"
#include "books/parts_book.h"
#include "engine/book_files.h"
#include "gui/window_registry.h"
#include "search/search_window.h"
#include "store/batch_append.h"
#include "store/list_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fork_child.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace tolvern {
namespace {

const QStringList kPartsFiles = {"part.dat", "parts.lst", "parts.mdl"};

std::map<QString, QByteArray> contents(const QDir& folder) {
    std::map<QString, QByteArray> out;
    for (const QFileInfo& info :
         folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile f(info.filePath());
        out[info.fileName()] = info.isDir()                  ? QByteArray("<folder>")
                               : f.open(QIODevice::ReadOnly) ? f.readAll()
                                                             : QByteArray("<unreadable>");
    }
    return out;
}

// Two parts, as New leaves them.
void twoParts(const QDir& folder) {
    test::MapForm form(partsDefinition());
    test::ScriptedPlatform platform;
    PartsBook book(form, platform, PosixFileSystem::instance(), folder);
    book.load();
    for (const char* d : {"Valve", "Pump"}) {
        form["Partnum"] = QString::fromLatin1(d).toUpper();
        form["Description"] = QString::fromLatin1(d);
        book.dispatch("New");
    }
}

// An import killed half way: its note stands, part.dat and parts.lst have
// grown by part of what it writes.
void killedImport(const QDir& folder) {
    const pid_t child = test::forkWithPoolIdle();
    if (child == 0) {
        FileSystem& fs = PosixFileSystem::instance();
        const QString data = folder.filePath("part.dat");
        const qint64 from = fs.length(data) - kRecordLen;  // over the empty record
        BatchAppend change(fs, undoNotePath(data),
                           {{data, from, 3 * kRecordLen}, {folder.filePath("parts.lst"), -1, 64}});
        change.write(0, QByteArray(kRecordLen + 100, 'x'));
        change.write(1, QByteArray("Hose\r\nBel"));
        ::_exit(0);  // killed: no commit, no taking back
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// A New killed after its note was made and part of its writes done: the
// note stands, and so do part of the record and of the list lines.
void killedNew(const QDir& folder) {
    const pid_t child = test::forkWithPoolIdle();
    if (child == 0) {
        test::FaultyFileSystem fs;
        int sinceNote = 0;
        fs.beforeStep = [&] {
            if (QFile::exists(folder.filePath(".part.dat.undo")) && ++sinceNote > 4) ::_exit(0);
        };
        test::MapForm form(partsDefinition());
        test::ScriptedPlatform platform;
        PartsBook book(form, platform, fs, folder);
        book.load();
        book.dispatch("Last");
        form["Partnum"] = "HOSE";
        form["Description"] = "Hose";
        book.dispatch("New");
        ::_exit(1);  // New ended without being killed
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// A note as a forger writes one: the format, with the sum that makes it read.
QByteArray forgedNote(quint32 count, const QString& name, bool existed, qint64 length, qint64 from,
                      qint64 adding, const QByteArray& tail = {}) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << count << name << existed << length << from << adding << tail;
    QByteArray note = "TOLVERN-UNDO-2\n";
    QDataStream head(&note, QIODevice::Append);
    head << quint32(body.size()) << qChecksum(body) << body;
    return note;
}

TEST(UndoNote, ANoteThatDoesNotFitTheFilesIsMovedAsideAndTouchesNothing) {
    const qint64 two = 3 * qint64(kRecordLen);  // two parts and the empty record
    struct Case {
        const char* name;
        QByteArray note;
        bool folderAtLists = false;
    };
    const Case cases[] = {
        {"grows part.dat to 1 TB", forgedNote(1, "part.dat", true, qint64(1) << 40, 0, 0)},
        {"cuts part.dat to nothing", forgedNote(1, "part.dat", true, 0, 0, kRecordLen)},
        {"too short: the file is longer than it can have grown",
         forgedNote(1, "part.dat", true, kRecordLen, kRecordLen, kRecordLen)},
        {"too long: the file is shorter than before",
         forgedNote(1, "part.dat", true, two + kRecordLen, two + kRecordLen, kRecordLen)},
        {"another book's data file", forgedNote(1, "po.dat", false, 0, 0, 100)},
        {"the lock file", forgedNote(1, ".tolvern.lock", false, 0, 0, 100)},
        {"a list that is a folder", forgedNote(1, "parts.lst", true, 0, 0, 100), true},
        {"huge count", forgedNote(0x7fffffff, "part.dat", true, two, two, 0)},
        {"huge growth", forgedNote(1, "part.dat", true, 0, 0, qint64(1) << 50)},
        {"larger than any note", QByteArray(17 << 20, 'n')},
        {"an old kind of note", QByteArray("TOLVERN-UNDO-1\n") + QByteArray(60, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        twoParts(folder.dir());
        folder.write("po.dat", QByteArray(kRecordLen, 'p'));
        folder.write(".tolvern.lock", "1\ntolvern\nhost\n");
        if (c.folderAtLists) {
            QFile::remove(folder.path("parts.lst"));
            folder.dir().mkdir("parts.lst");
        }
        folder.write(".part.dat.undo", c.note);
        auto before = contents(folder.dir());
        before.erase(".part.dat.undo");

        const auto aside = BatchAppend::recover(PosixFileSystem::instance(),
                                                folder.path(".part.dat.undo"), kPartsFiles);
        ASSERT_TRUE(aside);
        EXPECT_EQ(*aside, folder.path(".part.dat.undo.bad"));
        auto after = contents(folder.dir());
        EXPECT_EQ(after[".part.dat.undo.bad"], c.note);
        after.erase(".part.dat.undo.bad");
        EXPECT_EQ(after, before) << "every file as it was";
    }
}

TEST(UndoNote, ANoteThatFitsIsTakenBack) {
    test::TempFolder folder;
    twoParts(folder.dir());
    const auto before = contents(folder.dir());
    killedImport(folder.dir());
    ASSERT_TRUE(folder.exists(".part.dat.undo"));
    ASSERT_NE(contents(folder.dir()), before);
    test::MapForm form(partsDefinition());
    test::ScriptedPlatform platform;
    PartsBook book(form, platform, PosixFileSystem::instance(), folder.dir());
    book.load();
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(book.recordCount(), 3);
    EXPECT_EQ(contents(folder.dir()), before);
}

// What stands at the note and the book's files is asked of the file system
// the book was given, like every other file call: a failure there reaches
// the caller, and nothing is cut or moved on a guess.
TEST(UndoNote, WhatStandsAtTheFilesIsAskedThroughTheFileSystem) {
    const char* const asked[] = {"kind .part.dat.undo", "kind part.dat", "kind parts.lst"};
    for (const char* op : asked) {
        SCOPED_TRACE(op);
        test::TempFolder folder;
        twoParts(folder.dir());
        killedImport(folder.dir());
        const auto killed = contents(folder.dir());
        test::FaultyFileSystem fs;
        BatchAppend::recover(fs, folder.path(".part.dat.undo"), kPartsFiles);
        EXPECT_TRUE(fs.looks().contains(op)) << fs.looks().join(", ").toStdString();

        folder.write(".part.dat.undo", killed.at(".part.dat.undo"));
        for (const char* name : {"part.dat", "parts.lst", "parts.mdl"})
            folder.write(name, killed.at(name));
        fs.reset();
        fs.failOp(op, FileErrorKind::Io);
        EXPECT_THROW(BatchAppend::recover(fs, folder.path(".part.dat.undo"), kPartsFiles),
                     FileError);
        EXPECT_EQ(contents(folder.dir()), killed) << "the files and the note as they stood";
    }
}

// Start-up takes back what a killed New or import left, before any window
// is open: the Search window then shows the list as it stood before.
TEST(UndoNote, StartUpTakesBackAKilledChangeBeforeAnyWindowReadsTheList) {
    const struct {
        const char* name;
        void (*kill)(const QDir&);
    } cases[] = {{"New", killedNew}, {"import", killedImport}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        twoParts(folder.dir());
        const auto before = contents(folder.dir());
        c.kill(folder.dir());
        ASSERT_TRUE(folder.exists(".part.dat.undo")) << "the killed change left its note";
        ASSERT_NE(contents(folder.dir()), before);
        {
            const StartupResult start =
                startUpInFolder(PosixFileSystem::instance(), folder.dir().path());
            ASSERT_TRUE(start.lock.file) << start.lock.problem.toStdString();
            EXPECT_TRUE(start.setAside.isEmpty());
            auto now = contents(folder.dir());
            now.erase(".tolvern.lock");
            now.erase("Backup");
            EXPECT_EQ(now, before) << "taken back before any window opened";

            test::ScriptedPlatform platform;
            MainWindow frame(platform, PosixFileSystem::instance(), start.folder);
            frame.dispatch("Search2");
            auto* search = qobject_cast<SearchWindow*>(frame.registry().window("frmListSearch"));
            ASSERT_TRUE(search);
            search->findChild<QAbstractButton*>("Option1")->click();
            EXPECT_EQ(search->listEntries(), (QStringList{"Pump", "Valve"}));
            EXPECT_TRUE(platform.messages.empty()) << "no refusal: nothing stands";
            search->close();
        }
        QDir::setCurrent(QDir::tempPath());
    }
}

// Start-up on the work pool, begun before the application object, ends as the
// start on the main thread does: the lock held, the killed change taken back,
// a forged note moved aside, "Backup" made, the folder current; and the copy
// that edits listens for later launches.
TEST(UndoNote, AStartBegunEarlyEndsAsTheStartOnTheMainThread) {
    const QString current = QDir::currentPath();
    std::map<QString, QByteArray> ends[2];
    QStringList setAside[2];
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "begun early" : "on the main thread");
        test::TempFolder folder;
        twoParts(folder.dir());
        killedImport(folder.dir());
        folder.write(".note.dat.undo", forgedNote(1, "note.dat", true, qint64(1) << 40, 0, 0));
        FileSystem& fs = PosixFileSystem::instance();
        std::optional<EarlyStart> begun;
        if (early) begun.emplace(fs, folder.dir().path(), QString(), false);
        const StartupResult start =
            early ? std::move(begun->started().start) : startUpInFolder(fs, folder.dir().path());
        ASSERT_TRUE(start.lock.file) << start.lock.problem.toStdString();
        EXPECT_EQ(QDir::currentPath(), folder.dir().canonicalPath());
        setAside[early] = start.setAside;
        ends[early] = contents(folder.dir());
        ends[early].erase(".tolvern.lock");
        for (const char* name : {"Backup", ".note.dat.undo.bad"})
            EXPECT_TRUE(ends[early].count(name)) << name;
        if (early) {
            const QString socket = runningCopySocket(folder.dir());
            ListeningSocket listening = begun->listening();
            ASSERT_TRUE(listening.listening());
            auto asked = std::async(std::launch::async,
                                    [&] { return handOverToRunningCopy(socket, 60000); });
            bool raised = false;
            RunningCopyServer server(std::move(listening), [&] { raised = true; });
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                },
                60000));
            EXPECT_TRUE(asked.get());
            EXPECT_TRUE(raised);
        }
        QDir::setCurrent(current);
    }
    EXPECT_EQ(setAside[1], setAside[0]);
    EXPECT_FALSE(setAside[1].isEmpty());
    EXPECT_EQ(ends[1], ends[0]);
}

// A copy that only reads, or finds the folder held, begun early as well:
// no lock taken, no socket made, nothing written.
TEST(UndoNote, AStartBegunEarlyThatDoesNotEditMakesNoSocket) {
    const QString current = QDir::currentPath();
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held by another copy" : "read-only");
        test::TempFolder folder;
        twoParts(folder.dir());
        QLockFile other(folder.path(".tolvern.lock"));
        if (held) {
            ASSERT_TRUE(other.tryLock(0));
        }
        const auto before = contents(folder.dir());
        EarlyStart begun(PosixFileSystem::instance(), folder.dir().path(), QString(), !held);
        const EarlyStart::Started s = begun.started();
        EXPECT_FALSE(s.start.lock.file);
        EXPECT_EQ(bool(s.start.lock.holder), held);
        EXPECT_FALSE(begun.listening().listening());
        EXPECT_FALSE(QFile::exists(runningCopySocket(folder.dir())));
        EXPECT_EQ(contents(folder.dir()), before);
        QDir::setCurrent(current);
    }
}

// A forged note is moved aside at start-up as the book's open moves it, with
// the same message, and touches no file; a copy that only reads takes
// nothing back and moves nothing.
TEST(UndoNote, StartUpMovesAForgedNoteAsideAndAReaderLeavesItStanding) {
    test::TempFolder folder;
    twoParts(folder.dir());
    const QByteArray forged = forgedNote(1, "part.dat", true, qint64(1) << 40, 0, 0);
    folder.write(".part.dat.undo", forged);
    const auto standing = contents(folder.dir());
    {
        const StartupResult reader =
            startUpInFolder(PosixFileSystem::instance(), folder.dir().path(), true);
        EXPECT_TRUE(reader.setAside.isEmpty());
        EXPECT_EQ(contents(folder.dir()), standing) << "the reader writes nothing";
    }
    auto before = standing;
    before.erase(".part.dat.undo");
    {
        const StartupResult start =
            startUpInFolder(PosixFileSystem::instance(), folder.dir().path());
        ASSERT_TRUE(start.lock.file) << start.lock.problem.toStdString();
        EXPECT_EQ(start.setAside,
                  QStringList{setAsideMessage("part.dat", folder.path(".part.dat.undo.bad"))});
        EXPECT_TRUE(start.setAside.value(0).contains("moved aside to .part.dat.undo.bad"));
        auto after = contents(folder.dir());
        EXPECT_EQ(after[".part.dat.undo.bad"], forged);
        for (const char* name : {".part.dat.undo.bad", ".tolvern.lock", "Backup"})
            after.erase(name);
        EXPECT_EQ(after, before) << "every file as it was";
    }
    QDir::setCurrent(QDir::tempPath());
}

// The list of a book whose import was cut short is neither shown nor
// rewritten; the book's opening then takes the import back whole.
TEST(UndoNote, NoListIsReadWhileTheNoteStands) {
    test::TempFolder folder;
    twoParts(folder.dir());
    const auto before = contents(folder.dir());
    killedImport(folder.dir());
    const auto why =
        interruptedImportRefusal(PosixFileSystem::instance(), folder.dir(), {&partsDefinition()});
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->startsWith("An import into Parts Inventory was cut short"))
        << why->toStdString();

    test::MapForm form(partsDefinition());
    test::ScriptedPlatform platform;
    {
        PartsBook book(form, platform, PosixFileSystem::instance(), folder.dir());
        book.load();
    }
    EXPECT_EQ(contents(folder.dir()), before);
    EXPECT_FALSE(
        interruptedImportRefusal(PosixFileSystem::instance(), folder.dir(), {&partsDefinition()}));
}

// A Search window of an earlier build rewrote the list while the note stood
// (an entry shown and removed): the note no longer fits the list and is
// moved aside, so no entry added after it is cut away.
TEST(UndoNote, AListRewrittenAfterTheNoteIsNotCutBack) {
    test::TempFolder folder;
    twoParts(folder.dir());
    killedImport(folder.dir());
    FileSystem& fs = PosixFileSystem::instance();
    rewriteListFile(fs, folder.path("parts.lst"), QStringList{"Pump"});
    const QByteArray list = folder.read("parts.lst");

    test::MapForm form(partsDefinition());
    test::ScriptedPlatform platform;
    PartsBook book(form, platform, fs, folder.dir());
    book.load();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_TRUE(platform.messages[0].text.contains("moved aside to .part.dat.undo.bad"))
        << platform.messages[0].text.toStdString();
    EXPECT_EQ(folder.read("parts.lst"), list) << "the list as the user left it";
}

// A note that cannot be applied: the book says so once, shows no records,
// and New names the cause.
TEST(UndoNote, ANoteThatCannotBeAppliedIsSaidOnceAndNewNamesTheCause) {
    test::TempFolder folder;
    twoParts(folder.dir());
    killedImport(folder.dir());
    test::handOver(folder.dir().path());
    ::chmod(QFile::encodeName(folder.path("part.dat")).constData(), 0444);
    EXPECT_EQ(test::runUnprivileged([&] {
                  test::MapForm form(partsDefinition());
                  test::ScriptedPlatform platform;
                  PartsBook book(form, platform, PosixFileSystem::instance(), folder.dir());
                  book.load();
                  ASSERT_EQ(platform.messages.size(), 1u);
                  EXPECT_TRUE(platform.messages[0].text.startsWith(
                      "An import into part.dat was cut short, and it could not be taken back: "
                      "permission was denied."))
                      << platform.messages[0].text.toStdString();
                  EXPECT_FALSE(book.isOpen()) << "no empty book in place of the records";
                  book.dispatch("Next");
                  EXPECT_EQ(platform.messages.size(), 1u) << "said once";
                  form["Partnum"] = "HOSE";
                  form["Description"] = "Hose";
                  book.dispatch("New");
                  ASSERT_EQ(platform.messages.size(), 2u);
                  EXPECT_EQ(platform.messages[1].text,
                            "The record was not saved: permission was denied.");
              }),
              0);
    EXPECT_TRUE(folder.exists(".part.dat.undo")) << "kept for when it can be applied";
}

// An installed copy brings a read-only program folder's files along; an
// import cut short there comes too and is taken back in the user's copy.
TEST(UndoNote, AReadOnlyProgramFolderBringsTheNoteAlong) {
    test::TempFolder program, home;
    twoParts(program.dir());
    const auto before = contents(program.dir());
    killedImport(program.dir());
    const auto killed = contents(program.dir());
    test::handOver(program.dir().path());
    test::handOver(home.dir().path());
    for (const auto& [name, bytes] : killed)
        ::chmod(QFile::encodeName(program.path(name)).constData(), 0644);
    ::chmod(QFile::encodeName(program.dir().path()).constData(), 0555);
    EXPECT_EQ(test::runUnprivileged([&] {
                  qputenv("XDG_DATA_HOME", QFile::encodeName(home.dir().path()));
                  const StartupResult start =
                      startUp(PosixFileSystem::instance(), program.dir().path());
                  ASSERT_TRUE(start.lock.file) << start.lock.problem.toStdString();
                  test::MapForm form(partsDefinition());
                  test::ScriptedPlatform platform;
                  PartsBook book(form, platform, PosixFileSystem::instance(), start.folder);
                  book.load();
                  EXPECT_EQ(book.recordCount(), 3) << "the cut-short import is taken back";
                  auto now = contents(start.folder);
                  for (const char* name : {"part.dat", "parts.lst", "parts.mdl"})
                      EXPECT_EQ(now[name], before.at(name)) << name;
                  EXPECT_FALSE(now.count(".part.dat.undo"));
              }),
              0);
    ::chmod(QFile::encodeName(program.dir().path()).constData(), 0755);
    EXPECT_EQ(contents(program.dir()), killed) << "the program folder stays as it is";
}

}  // namespace
}  // namespace tolvern
