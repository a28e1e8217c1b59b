// A copy that only reads a folder another copy edits: every write inside the
// folder is refused, writes elsewhere pass, and a book shows its records
// without saving, completing or taking back anything of the other copy's.
#include "store/read_only_folder.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <map>

#include "books/parts_book.h"
#include "store/batch_append.h"
#include "store/data_file.h"
#include "store/followed_file.h"
#include "store/redo_journal.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/folder_checksums.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/three_parts.h"

namespace tolvern {
namespace {

FileSystem& disk() {
    return PosixFileSystem::instance();
}

TEST(ReadOnlyFolder, RefusesEveryWriteInsideTheFolderAndNoneOutside) {
    test::TempFolder folder, elsewhere;
    folder.write("part.dat", QByteArray(kRecordLen, 'a'));
    elsewhere.write("copy.dat", "x");
    QFile::link(folder.dir().path(), elsewhere.path("link"));  // the folder by another name
    ReadOnlyFolder fs(disk(), folder.dir());
    EXPECT_TRUE(fs.readOnly());

    const QString in = folder.path("part.dat");
    const QString viaLink = elsewhere.path("link/part.dat");
    const QString dotted =
        elsewhere.path("../" + QFileInfo(folder.dir().path()).fileName() + "/new.lst");
    const QString out = elsewhere.path("out.dat");
    struct Row {
        const char* what;
        std::function<void()> call;
        bool refused;
    };
    const Row rows[] = {
        {"read inside", [&] { fs.open(in, OpenMode::Read); }, false},
        {"read/write inside", [&] { fs.open(in, OpenMode::ReadWrite); }, true},
        {"append inside", [&] { fs.open(folder.path("parts.lst"), OpenMode::Append); }, true},
        {"create inside", [&] { fs.open(folder.path(".t.journal"), OpenMode::Create); }, true},
        {"through a link to it", [&] { fs.open(viaLink, OpenMode::ReadWrite); }, true},
        {"by a path with ..", [&] { fs.open(dotted, OpenMode::Append); }, true},
        {"remove inside", [&] { fs.remove(in); }, true},
        {"rename out of it", [&] { fs.rename(in, out); }, true},
        {"rename into it", [&] { fs.rename(elsewhere.path("copy.dat"), in); }, true},
        {"copy into it", [&] { fs.copy(elsewhere.path("copy.dat"), folder.path("c")); }, true},
        {"copy with progress into it",
         [&] { fs.copyWithProgress(elsewhere.path("copy.dat"), folder.path("c"), {}); }, true},
        {"folder inside", [&] { fs.mkdir(folder.path("Backup")); }, true},
        {"copy out of it", [&] { fs.copy(in, out); }, false},
        {"write elsewhere", [&] { fs.open(elsewhere.path("e.csv"), OpenMode::Create); }, false},
        {"folder elsewhere", [&] { fs.mkdir(elsewhere.path("sub")); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto before = test::folderChecksums(folder.dir());
        bool refused = false;
        try {
            r.call();
        } catch (const FileError& e) {
            refused = true;
            EXPECT_EQ(e.kind(), FileErrorKind::ReadOnly);
        }
        EXPECT_EQ(refused, r.refused);
        EXPECT_EQ(test::folderChecksums(folder.dir()), before);
    }
    EXPECT_TRUE(QFile::exists(out)) << "the copy out of the folder was made";
}

class ReaderBook : public ::testing::Test {
  protected:
    ReaderBook() : form(partsDefinition()), reader(disk(), folder.dir()) {}

    std::unique_ptr<PartsBook> openReader() {
        auto book = std::make_unique<PartsBook>(form, platform, reader, folder.dir());
        book->load();
        return book;
    }

    test::TempFolder folder, elsewhere;
    test::MapForm form;
    test::ScriptedPlatform platform;
    ReadOnlyFolder reader;
};

TEST_F(ReaderBook, ShowsTheRecordsAndChangesNothing) {
    test::writeThreeParts(folder.dir());
    // What the editing copy has in hand: a write in its journal, an import's
    // undo note. A writer would apply the one and take the other back.
    BookRecord changed;
    std::memset(changed.data(), 'Z', kRecordLen);
    folder.write(".part.dat.journal", encodeJournalEntry(0, changed.data(), kRecordLen));
    folder.write(".part.dat.undo", "not a note this program wrote");
    const auto before = test::folderChecksums(folder.dir());

    auto book = openReader();
    EXPECT_TRUE(book->readOnly());
    EXPECT_EQ(book->recordCount(), 4);
    EXPECT_TRUE(form["Partnum"].startsWith("ZZZZ")) << "read through the journal, not applied";
    book->dispatch("Next");
    EXPECT_EQ(form["Partnum"], "PUMP");
    form["Description"] = "typed over";  // cannot be typed in the window; never saved
    book->dispatch("Next");
    book->dispatch("Prev");
    EXPECT_EQ(form["Description"], "pump");
    book->dispatch("Last");
    EXPECT_EQ(book->currentRecord(), 4);
    book->dispatch("First");
    form["Partnum"] = "NEW";
    book->dispatch("New");
    EXPECT_EQ(book->recordCount(), 4);
    platform.buttons = {Button::Yes};
    book->dispatch("Delete");
    platform.fileChoices = {elsewhere.path("old.dat")};
    elsewhere.write("old.dat", QByteArray(kRecordLen, 'o'));
    book->dispatch("Store");
    EXPECT_EQ(book->recordCount(), 4);
    platform.inputs = {"SEAL"};
    book->dispatch("Search1");
    EXPECT_EQ(book->currentRecord(), 3);
    EXPECT_TRUE(platform.messages.empty()) << platform.messages.front().text.toStdString();
    book->unload();
    EXPECT_EQ(test::folderChecksums(folder.dir()), before);
}

TEST_F(ReaderBook, BacksUpElsewhereButNotIntoTheFolder) {
    test::writeThreeParts(folder.dir());
    auto book = openReader();
    const auto before = test::folderChecksums(folder.dir());
    platform.fileChoices = {elsewhere.path("parts.bak")};
    book->dispatch("Back");
    EXPECT_EQ(elsewhere.read("parts.bak"), folder.read("part.dat"));
    EXPECT_TRUE(platform.messages.empty());

    platform.fileChoices = {folder.path("parts.bak")};
    book->dispatch("Back");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "The backup was not made: the disk is read-only.");
    EXPECT_EQ(test::folderChecksums(folder.dir()), before);
    EXPECT_EQ(book->currentRecord(), 1) << "the book works on";
}

TEST_F(ReaderBook, AMissingDataFileReadsAsEmptyAndIsNotMade) {
    auto book = openReader();
    EXPECT_TRUE(book->isOpen());
    EXPECT_EQ(book->recordCount(), 1);
    EXPECT_EQ(form["Partnum"], "");
    book->dispatch("Next");
    book->dispatch("New");
    book->unload();
    EXPECT_EQ(test::folderChecksums(folder.dir()), "");
}

// A writer's New as the reader sees it at each moment: old or new records,
// never a torn one, and never a batch that is not committed.
TEST(FollowedFile, ReadsThroughTheJournalAndNotThroughAnUncommittedImport) {
    test::TempFolder folder;
    const QString path = folder.path("part.dat");
    const QByteArray oldRecord(kRecordLen, 'o'), newRecord(kRecordLen, 'n');
    folder.write("part.dat", oldRecord + oldRecord);
    FollowedFile file(disk(), path);
    QByteArray buffer(kRecordLen, Qt::Uninitialized);
    const auto record = [&](int n) {
        buffer.fill('?');
        file.readAt(qint64(n) * kRecordLen, buffer.data(), kRecordLen);
        return buffer;
    };
    EXPECT_EQ(file.size(), 2 * kRecordLen);

    // The journal holds the new record 2 and a record 3; the file has only
    // half of record 2 yet (the writer was killed there).
    folder.write(".part.dat.journal",
                 encodeJournalEntry(kRecordLen, newRecord.constData(), kRecordLen) +
                     encodeJournalEntry(2 * kRecordLen, newRecord.constData(), kRecordLen));
    folder.write("part.dat", oldRecord + newRecord.left(100) + oldRecord.mid(100));
    EXPECT_EQ(record(1), newRecord) << "the journal's record, not the torn one";
    EXPECT_EQ(record(2), newRecord);
    EXPECT_EQ(file.size(), 3 * kRecordLen) << "the record the journal adds counts";
    EXPECT_EQ(record(0), oldRecord);
    // A torn last entry is no entry: the file was not touched for it.
    QByteArray torn = encodeJournalEntry(kRecordLen, newRecord.constData(), kRecordLen);
    torn.chop(7);
    folder.write(".part.dat.journal", torn);
    EXPECT_EQ(file.size(), 2 * kRecordLen);
    QFile::remove(folder.path(".part.dat.journal"));
    folder.write("part.dat", oldRecord + oldRecord);

    // An import has appended two records and written over the end of record
    // 2; its note says how the file stood. Until the note goes, the old state.
    {
        BatchAppend change(disk(), undoNotePath(path),
                           {{path, 2 * kRecordLen - 10, 2 * kRecordLen}});
        change.write(0, newRecord + newRecord);
        EXPECT_EQ(file.size(), 2 * kRecordLen) << "not committed: not counted";
        EXPECT_EQ(record(1), oldRecord) << "the bytes it wrote over read as they were";
        change.commit();
    }
    EXPECT_EQ(file.size(), 4 * kRecordLen - 10);
    EXPECT_EQ(record(1), oldRecord.left(kRecordLen - 10) + newRecord.left(10));
    EXPECT_EQ(folder.read("part.dat").size(), 4 * kRecordLen - 10) << "nothing taken back";
}

// Whether the writer's journal or note came or went is asked of the file
// system the reader was given, like its reads.
TEST(FollowedFile, LooksAtTheJournalAndTheNoteThroughTheFileSystem) {
    test::TempFolder folder;
    folder.write("part.dat", QByteArray(2 * kRecordLen, 'o'));
    test::FaultyFileSystem fs;
    FollowedFile file(fs, folder.path("part.dat"));
    EXPECT_EQ(file.size(), 2 * kRecordLen);
    const QStringList looks = fs.looks();
    EXPECT_TRUE(looks.contains("stamp .part.dat.journal")) << looks.join(", ").toStdString();
    EXPECT_TRUE(looks.contains("stamp .part.dat.undo")) << looks.join(", ").toStdString();
}

}  // namespace
}  // namespace tolvern
