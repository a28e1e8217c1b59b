// Read-only files and folders, as a user meets them (the checks run as a
// user that file modes bind): the program starts, shows what it can, and
// loses nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include "app/startup.h"
#include "books/machine_records_book.h"
#include "books/parts_book.h"
#include "store/list_file.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"
#include "tests/support/write_failures.h"

namespace tolvern {
namespace {

// Even the owner has no write bit here, so opening such a file for writing fails for a user that
// file modes bind, while reading still works.
constexpr auto kReadOnlyFile = QFileDevice::ReadOwner | QFileDevice::ReadGroup;
// Reading and searching stay allowed, so the files inside can be listed and opened. Without the
// write bit nothing can be created, renamed or removed in the folder, but the files in it keep
// their own modes.
constexpr auto kReadOnlyFolder = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
// Gives back the write bit, without which the folder's entries cannot be removed.
constexpr auto kOpenFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Form and platform belong to the fixture, not to a book: every Parts book a test opens fills the
// same form, and the messages of all books of a test add up in one list.
class ReadOnlyTest : public ::testing::Test {
  protected:
    ReadOnlyTest() : form(partsDefinition()) { test::handOver(program.dir().path()); }

    // The book works on the fixture's form and platform by reference, and its load puts a record
    // into that form. Text typed before a call is therefore not to be relied on afterwards.
    std::unique_ptr<PartsBook> openParts(const QDir& folder) {
        auto book = std::make_unique<PartsBook>(form, platform, fs, folder);
        book->load();
        return book;
    }
    // Two parts and their list lines, in the program folder.
    void twoParts() {
        // The second New needs no move in between, because the first one leaves the book on the
        // new empty record. The result is three records: Valve, Pump and the empty one.
        auto book = openParts(program.dir());
        for (const char* d : {"Valve", "Pump"}) {
            form["Partnum"] = QString::fromLatin1(d).toUpper();
            form["Description"] = QString::fromLatin1(d);
            book->dispatch("New");
        }
    }
    // Everything the folder holds, hidden files included.
    static std::map<QString, QByteArray> contents(const QDir& folder) {
        // Keyed by file name, so comparing two of these maps finds added, removed and changed
        // files at once. A file that cannot be opened is left out rather than entered as empty.
        std::map<QString, QByteArray> out;
        for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly)) out[info.fileName()] = f.readAll();
        }
        return out;
    }

    test::TempFolder program;
    test::MapForm form;
    test::ScriptedPlatform platform;
    FileSystem& fs = PosixFileSystem::instance();
};

TEST_F(ReadOnlyTest, AReadOnlyDataFileIsShownAndNothingChangesIt) {
    EXPECT_EQ(test::runUnprivileged([&] {
                  twoParts();
                  test::TempFolder stick;
                  // Comes after twoParts(), which still has to write the file. Only the file is
                  // locked and the folder stays writable, so startUp() is expected to stay with
                  // the program folder.
                  QFile::setPermissions(program.path("part.dat"), kReadOnlyFile);
                  const auto before = contents(program.dir());
                  const StartupResult start = startUp(fs, program.dir().path());
                  EXPECT_EQ(start.folder.path(), program.dir().path());

                  auto book = openParts(start.folder);
                  EXPECT_EQ(book->recordCount(), 3);
                  EXPECT_EQ(form["Description"], "Valve");
                  form["Description"] = "Changed";
                  // Next saves before it moves, and moves only if the save worked, so record 1
                  // stays the current one.
                  book->dispatch("Next");  // the save fails, and says so
                  EXPECT_EQ(book->currentRecord(), 1);
                  EXPECT_EQ(form["Description"], "Changed") << "the form keeps what was typed";
                  book->dispatch("Delete");
                  // The choice has to be queued before the dispatch, since the book asks for the
                  // file name while the action runs.
                  platform.fileChoices.push_back(stick.path("copy.dat"));
                  book->dispatch("Back");
                  EXPECT_EQ(stick.read("copy.dat"), before.at("part.dat")) << "a backup works";
                  platform.fileChoices.push_back(stick.path("copy.dat"));
                  // Overwrites the backup checked just above with exactly one record's length of
                  // bytes, which is why the question expected below speaks of 1 record against 3.
                  stick.write("copy.dat", QByteArray(kRecordLen, 'x'));
                  book->dispatch("Store");
                  // Last does not try to save the pending edit: the list below has no message
                  // between the failed restore and the failed New.
                  book->dispatch("Last");
                  form["Partnum"] = "HOSE";
                  form["Description"] = "Hose";
                  book->dispatch("New");
                  // The book is closed before the folder is read again, so whatever closing it
                  // does to the files is part of the comparison.
                  book.reset();

                  const QString why = QStringLiteral(": permission was denied.");
                  // The whole list is compared in order: Next, the question and failure of Delete,
                  // the question and failure of Store, then New. Back worked and adds nothing.
                  EXPECT_EQ(platform.messageTexts(),
                            (QStringList{"The record was not saved" + why, "Delete this Record?",
                                         "The record was not deleted" + why,
                                         "Replace the 3 records of Parts Inventory with the 1 "
                                         "record of " +
                                             stick.path("copy.dat") + "?",
                                         "The backup was not restored" + why,
                                         "The record was not saved" + why}))
                      << "every failed write says so";
                  const auto after = contents(program.dir());
                  EXPECT_EQ(after.at("part.dat"), before.at("part.dat"));
                  EXPECT_FALSE(after.count(".part.dat.journal"))
                      << "a write that cannot happen leaves no journal to happen later";
              }),
              0);
}

TEST_F(ReadOnlyTest, AReadOnlyListFileIsShownAndKeptAsItIs) {
    EXPECT_EQ(test::runUnprivileged([&] {
                  twoParts();
                  // Only the list is locked. The data file could still be written, so an unchanged
                  // part.dat at the end shows that New held back the record because of the list.
                  QFile::setPermissions(program.path("parts.lst"), kReadOnlyFile);
                  const auto before = contents(program.dir());
                  const StartupResult start = startUp(fs, program.dir().path());
                  EXPECT_EQ(loadListFile(fs, start.folder.filePath("parts.lst")),
                            (QStringList{"Valve", "Pump"}));

                  // New stops at the list it cannot append to: nothing is saved.
                  auto book = openParts(start.folder);
                  book->dispatch("Last");
                  form["Partnum"] = "HOSE";
                  form["Description"] = "Hose";
                  book->dispatch("New");
                  book.reset();
                  // Rewriting would drop Valve from the list. It has to throw and leave the old
                  // lines, which the comparison below confirms.
                  EXPECT_THROW(rewriteListFile(fs, start.folder.filePath("parts.lst"), {"Pump"}),
                               FileError);
                  const auto after = contents(program.dir());
                  EXPECT_EQ(after.at("parts.lst"), before.at("parts.lst"));
                  EXPECT_EQ(after.at("part.dat"), before.at("part.dat"));

                  // The repair log keeps its record although its list is read-only.
                  test::MapForm records(machineRecordsDefinition());
                  // The list must exist with a line before it is locked; a missing file could
                  // simply be created in the writable folder.
                  program.write("record.lst", "1\r\n");
                  QFile::setPermissions(program.path("record.lst"), kReadOnlyFile);
                  MachineRecordsBook log(records, platform, fs, start.folder);
                  log.load();
                  records["rec11"] = "7";
                  log.dispatch("New");
                  // The saved record and the empty record after it.
                  EXPECT_EQ(log.recordCount(), 2);
                  EXPECT_EQ(program.read("record.lst"), "1\r\n");
                  EXPECT_EQ(platform.messages, test::notSaved("permission was denied"))
                      << "the Parts record above, and nothing for the repair log";
              }),
              0);
}

TEST_F(ReadOnlyTest, AReadOnlyProgramFolderIsShownFromTheUsersFolder) {
    test::TempFolder home;
    test::handOver(home.dir().path());
    EXPECT_EQ(test::runUnprivileged([&] {
                  twoParts();
                  // The files inside keep their write bits; it is creating files beside them that
                  // no longer works.
                  QFile::setPermissions(program.dir().path(), kReadOnlyFolder);
                  const auto before = contents(program.dir());
                  // QStandardPaths takes the user's data folder from this variable on Linux, so it
                  // has to be set before startUp() runs.
                  qputenv("XDG_DATA_HOME", QFile::encodeName(home.dir().path()));

                  const StartupResult start = startUp(fs, program.dir().path());
                  EXPECT_EQ(start.folder.path(), home.dir().filePath("tolvern"));
                  EXPECT_NE(start.folder.path(), program.dir().path());
                  auto book = openParts(start.folder);
                  EXPECT_EQ(book->recordCount(), 3) << "the program folder's records are shown";
                  EXPECT_EQ(form["Description"], "Valve");
                  EXPECT_EQ(loadListFile(fs, start.folder.filePath("parts.lst")),
                            (QStringList{"Valve", "Pump"}));
                  // And the book works there.
                  book->dispatch("Last");
                  form["Partnum"] = "HOSE";
                  form["Description"] = "Hose";
                  book->dispatch("New");
                  // New filled the empty record, number 3, and added another after it.
                  EXPECT_EQ(book->recordCount(), 4);
                  book.reset();

                  // The next start keeps the user's copy, with its new record.
                  const StartupResult again = startUp(fs, program.dir().path());
                  // Four and not three: a second start that copied the program folder again would
                  // have lost HOSE.
                  EXPECT_EQ(openParts(again.folder)->recordCount(), 4);
                  EXPECT_EQ(contents(program.dir()), before) << "the program folder is untouched";
                  // Only after the comparison, so that the folder stays locked for everything the
                  // test does in it.
                  QFile::setPermissions(program.dir().path(), kOpenFolder);
              }),
              0);
}

TEST_F(ReadOnlyTest, WithNoWritableFolderAtAllTheProgramStillStarts) {
    test::TempFolder home;
    test::handOver(home.dir().path());
    EXPECT_EQ(test::runUnprivileged([&] {
                  twoParts();
                  QFile::setPermissions(program.dir().path(), kReadOnlyFolder);
                  // With home locked as well, the data folder named below, which does not exist
                  // yet, cannot be created in it.
                  QFile::setPermissions(home.dir().path(), kReadOnlyFolder);
                  const auto before = contents(program.dir());
                  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path("data")));
                  // Which folder comes back is left open here. The test asks only that a book can
                  // be opened on it and used, and that the program folder keeps its bytes.
                  const StartupResult start = startUp(fs, program.dir().path());
                  auto book = openParts(start.folder);
                  book->dispatch("Next");
                  book->dispatch("New");
                  book.reset();
                  EXPECT_EQ(contents(program.dir()), before);
                  QFile::setPermissions(program.dir().path(), kOpenFolder);
                  QFile::setPermissions(home.dir().path(), kOpenFolder);
              }),
              0);
}

}  // namespace
}  // namespace tolvern
