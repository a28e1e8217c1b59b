// The redo journal of data and list files: what a crash leaves behind is
// completed at the next open, a torn journal entry is dropped, and a failed
// write leaves the file as it was.
#include "store/redo_journal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstring>

#include "store/data_file.h"
#include "store/list_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace tolvern {
namespace {

QByteArray entry(qint64 offset, const QByteArray& bytes) {
    return encodeJournalEntry(offset, bytes.constData(), bytes.size());
}

// The whole entries of a journal's bytes, read as a recovery reads them.
std::vector<JournalEntry> entriesOf(const QByteArray& journal) {
    test::TempFolder folder;
    folder.write("journal", journal);
    std::vector<JournalEntry> entries;
    // The opened file is a temporary that lives to the end of this full expression, so it stays
    // open for the whole scan.
    scanJournal(*PosixFileSystem::instance().open(folder.path("journal"), OpenMode::Read),
                JournalKind::Appends, [&](const JournalEntry& e) { entries.push_back(e); });
    return entries;
}

TEST(JournalParsing, KeepsOnlyTheWholeEntriesAtTheStart) {
    const QByteArray a = entry(0, "first");
    const QByteArray b = entry(13860, "second");
    QByteArray flipped = a + b;
    // One bit changes inside the second entry while every length stays the same, so only a check
    // of the content can tell that it is damaged. Counting from a.size() keeps the first entry
    // intact, which is why one entry is still expected.
    flipped[a.size() + 26] = char(flipped[a.size() + 26] ^ 0x01);
    // Encoded whole, so it is the offset alone that must get this entry refused.
    QByteArray badOffset = entry(-5, "x");
    const struct {
        const char* name;
        QByteArray journal;
        int entries;
    } cases[] = {
        {"empty", "", 0},
        {"one", a, 1},
        {"two", a + b, 2},
        {"second torn", a + b.left(b.size() - 1), 1},
        {"header torn", a + b.left(10), 1},
        {"payload damaged", flipped, 1},
        {"not a journal", QByteArray(100, 'x'), 0},
        {"negative offset", badOffset, 0},
        {"trailing zeros", a + QByteArray(40, '\0'), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(int(entriesOf(c.journal).size()), c.entries) << c.name;
    const auto both = entriesOf(a + b);
    EXPECT_EQ(both[1].offset, 13860);
    EXPECT_EQ(both[1].bytes, "second");
}

class JournalTest : public ::testing::Test {
  protected:
    QString data() const { return folder.path("part.dat"); }
    QString journal() const { return RedoJournal::pathFor(data()); }
    // One character fills the whole record, so a record that mixes old and new bytes can equal
    // neither recordOf('o') nor recordOf('n').
    static BookRecord recordOf(char c) {
        BookRecord r;
        std::memset(r.data(), c, kRecordLen);
        return r;
    }
    static QByteArray bytesOf(const BookRecord& r) { return QByteArray(r.data(), kRecordLen); }

    test::TempFolder folder;
    FileSystem& fs = PosixFileSystem::instance();
};

TEST_F(JournalTest, TheJournalLiesBesideTheFileUnderAHiddenName) {
    EXPECT_EQ(journal(), folder.path(".part.dat.journal"));
}

TEST_F(JournalTest, ATornRecordIsCompletedWhenTheFileOpens) {
    // As a kill in the middle of the record's write leaves it: the journal
    // entry whole, the record half new.
    const QByteArray oldRecords = bytesOf(recordOf('o')) + bytesOf(recordOf('o'));
    const QByteArray fresh = bytesOf(recordOf('n'));
    // Record 2 starts at kRecordLen. Its first 8192 bytes are new and the rest, up to the end of
    // the file, is old, so the file has its full length and only the journal shows that the record
    // is torn.
    folder.write("part.dat", oldRecords.left(kRecordLen) + fresh.left(8192) +
                                 oldRecords.mid(kRecordLen + 8192));
    folder.write(".part.dat.journal", entry(kRecordLen, fresh));
    {
        // Opening is all the test does to the file: the constructor itself has to replay the
        // journal and then remove it.
        DataFile f(fs, data());
        EXPECT_EQ(f.recordCount(), 2);
    }
    EXPECT_EQ(folder.read("part.dat"), oldRecords.left(kRecordLen) + fresh);
    EXPECT_FALSE(folder.exists(".part.dat.journal"));
}

TEST_F(JournalTest, AnAppendedRecordCutShortIsCompleted) {
    const QByteArray fresh = bytesOf(recordOf('n'));
    // The file ends 4096 bytes into record 2, which is no whole number of records. The entry holds
    // the full record from its start, so the replay overwrites the part that is there and extends
    // the file to two records.
    folder.write("part.dat", bytesOf(recordOf('o')) + fresh.left(4096));
    folder.write(".part.dat.journal", entry(kRecordLen, fresh));
    DataFile f(fs, data());
    EXPECT_EQ(folder.read("part.dat").size(), 2 * kRecordLen);
    EXPECT_EQ(folder.read("part.dat").mid(kRecordLen), fresh);
}

TEST_F(JournalTest, RecordsAddedOneAfterTheOtherAreAllCompleted) {
    // As a power cut can leave it: the journal synced, the data file not.
    folder.write("part.dat", bytesOf(recordOf('o')));
    // The second entry starts at 2 * kRecordLen, while the file is only one record long. It meets
    // the end of the file only once the first entry is in place, so it must not be dropped as
    // lying past the end.
    folder.write(".part.dat.journal", entry(kRecordLen, bytesOf(recordOf('a'))) +
                                          entry(2 * kRecordLen, bytesOf(recordOf('b'))));
    DataFile f(fs, data());
    EXPECT_EQ(folder.read("part.dat"),
              bytesOf(recordOf('o')) + bytesOf(recordOf('a')) + bytesOf(recordOf('b')));
}

TEST_F(JournalTest, AnEntryFarPastTheEndBelongsToAnotherFileAndIsDropped) {
    const QByteArray old = bytesOf(recordOf('o'));
    folder.write("part.dat", old);
    // The file holds one record and the entry starts at the length of 40, so replaying it would
    // leave a gap of 39 records that nobody wrote. Even a whole entry is therefore refused, and
    // its journal removed.
    folder.write(".part.dat.journal", entry(40 * qint64(kRecordLen), bytesOf(recordOf('n'))));
    DataFile f(fs, data());
    EXPECT_EQ(folder.read("part.dat"), old);
    EXPECT_FALSE(folder.exists(".part.dat.journal"));
}

TEST_F(JournalTest, ATornJournalEntryIsDroppedAndTheFileLeftAlone) {
    const QByteArray old = bytesOf(recordOf('o'));
    folder.write("part.dat", old);
    // Cut at 5000 bytes, the entry cannot hold its whole record. Its offset of 0 is valid, so
    // replaying what is there would spoil the good record 1.
    folder.write(".part.dat.journal", entry(0, bytesOf(recordOf('n'))).left(5000));
    DataFile f(fs, data());
    EXPECT_EQ(folder.read("part.dat"), old);
    EXPECT_FALSE(folder.exists(".part.dat.journal"));
}

TEST_F(JournalTest, AReadOnlyFileShowsWhatItHoldsAndKeepsItsJournal) {
    test::handOver(folder.dir().path());
    // Permission bits do not hold back root, so the body has to run without root's rights for the
    // read-only file to be truly read-only.
    EXPECT_EQ(test::runUnprivileged([&] {
                  const QByteArray old = bytesOf(recordOf('o'));
                  folder.write("part.dat", old);
                  folder.write(".part.dat.journal", entry(0, bytesOf(recordOf('n'))));
                  QFile::setPermissions(data(), QFileDevice::ReadOwner);
                  {
                      DataFile f(fs, data());
                      BookRecord r;
                      // The pending entry is not laid over what is read: record 1 comes back as
                      // the file holds it, unlike a read-only list, whose load shows the completed
                      // lines.
                      f.read(1, r);
                      EXPECT_EQ(r, recordOf('o'));
                      EXPECT_THROW(f.write(1, recordOf('x')), FileError);
                  }
                  EXPECT_TRUE(folder.exists(".part.dat.journal"))
                      << "kept for when the file can be written";
                  // With the right to write given back, the next open replays the entry that was
                  // kept.
                  QFile::setPermissions(data(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                  DataFile f(fs, data());
                  EXPECT_EQ(folder.read("part.dat"), bytesOf(recordOf('n')));
              }),
              0);
}

TEST_F(JournalTest, AWriteLeavesNoJournalOnceFlushed) {
    DataFile f(fs, data());
    // No part.dat exists yet, so this write both creates the file's content and makes record 1.
    f.write(1, recordOf('a'));
    EXPECT_TRUE(folder.exists(".part.dat.journal"))
        << "the journal guards the write until the flush";
    f.flush();
    EXPECT_FALSE(folder.exists(".part.dat.journal"));
    EXPECT_EQ(folder.read("part.dat"), bytesOf(recordOf('a')));
}

// Each file step of one write fails in turn: the file holds the old record or
// the new one, never a mix, and no journal is left that would change it later.
TEST_F(JournalTest, AFailingStepOfAWriteLeavesTheOldRecordOrTheNewOne) {
    // A run without failures first counts the steps and keeps the finished file; then the same
    // calls are repeated with each step failing in turn, once for each error kind. Both runs must
    // start from the same bytes, or the step numbers would not match, so part.dat is written anew
    // each round.
    const QByteArray old = bytesOf(recordOf('o')) + bytesOf(recordOf('o'));
    test::FaultyFileSystem probe;
    folder.write("part.dat", old);
    {
        DataFile f(probe, data());
        // Forgets the calls made by opening, so that steps counts from the first write, and entry
        // failing - 1 of the log names the step that failed.
        probe.reset();
        f.write(2, recordOf('n'));
        // The file has two records, so this write appends a third, while the one before replaces
        // record 2. Both kinds of write are covered.
        f.write(3, recordOf('n'));
        f.flush();
    }
    // Read after the block, so calls made while the file closes are counted as well.
    const int steps = probe.calls();
    const QByteArray done = folder.read("part.dat");
    for (int failing = 1; failing <= steps; ++failing) {
        for (const FileErrorKind kind : {FileErrorKind::DiskFull, FileErrorKind::Io}) {
            folder.write("part.dat", old);
            test::FaultyFileSystem faulty;
            {
                DataFile f(faulty, data());
                // Set after the open and counted from there, to match the probe. Only this one
                // call fails; whatever the code does afterwards to tidy up goes through.
                faulty.failAt(faulty.calls() + failing, kind);
                try {
                    f.write(2, recordOf('n'));
                    f.write(3, recordOf('n'));
                    f.flush();
                } catch (const FileError&) {
                }
            }
            // Opened on the real file system, so a journal left by the failure is replayed or
            // dropped before the bytes are compared.
            DataFile reopened(fs, data());
            const QByteArray after = folder.read("part.dat");
            // The two writes stand on their own: the first may be done and the second not, which
            // gives the old record 1, the new record 2 and no record 3.
            const bool oneDone = after == old.left(kRecordLen) + bytesOf(recordOf('n'));
            EXPECT_TRUE(after == old || after == done || oneDone)
                << "step " << failing << " " << probe.log().value(failing - 1).toStdString();
            EXPECT_FALSE(folder.exists(".part.dat.journal"));
        }
    }
}

TEST_F(JournalTest, AFolderThatCannotHoldTheJournalStillTakesTheWrite) {
    test::handOver(folder.dir().path());
    EXPECT_EQ(test::runUnprivileged([&] {
                  folder.write("part.dat", bytesOf(recordOf('o')));
                  // Without write permission on the folder no file can be created in it, but the
                  // existing part.dat can still be written. The write then goes ahead without a
                  // journal, whereas a full disk, as in the next test, stops it.
                  QFile::setPermissions(folder.dir().path(),
                                        QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                  {
                      DataFile f(fs, data());
                      f.write(1, recordOf('a'));
                      f.flush();
                  }
                  EXPECT_EQ(folder.read("part.dat"), bytesOf(recordOf('a')));
                  // Files can be removed from the folder again only once it is writable.
                  QFile::setPermissions(folder.dir().path(), QFileDevice::ReadOwner |
                                                                 QFileDevice::WriteOwner |
                                                                 QFileDevice::ExeOwner);
              }),
              0);
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenStopsTheWriteBeforeTheFile) {
    folder.write("part.dat", bytesOf(recordOf('o')));
    test::FaultyFileSystem faulty;
    // Set before the file opens, so the open has to succeed although calls on the journal fail;
    // only the write may throw.
    faulty.failPath(".part.dat.journal", FileErrorKind::DiskFull);
    DataFile f(faulty, data());
    EXPECT_THROW(f.write(1, recordOf('n')), FileError);
    EXPECT_EQ(folder.read("part.dat"), bytesOf(recordOf('o')));
}

TEST_F(JournalTest, DiscardingTheJournalOfAReplacedFile) {
    // The entry is whole and starts at 0, so left in place it would be replayed over the file that
    // took the old one's place.
    folder.write(".part.dat.journal", entry(0, "stale"));
    DataFile::discardJournal(fs, data());
    EXPECT_FALSE(folder.exists(".part.dat.journal"));
    EXPECT_NO_THROW(DataFile::discardJournal(fs, data())) << "none is no failure";
}

// ---- List files ---------------------------------------------------------

TEST_F(JournalTest, ATornListAppendIsCompletedByTheNextLoad) {
    folder.write("parts.lst", "Valve\r\nPu");
    // "Valve\r\n" is 7 bytes long, so the entry starts where the torn line does: it overwrites
    // "Pu" and extends the file from 9 to 13 bytes.
    folder.write(".parts.lst.journal", entry(7, "Pump\r\n"));
    EXPECT_EQ(loadListFile(fs, folder.path("parts.lst")), (QStringList{"Valve", "Pump"}));
    EXPECT_EQ(folder.read("parts.lst"), "Valve\r\nPump\r\n");
    EXPECT_FALSE(folder.exists(".parts.lst.journal"));
}

TEST_F(JournalTest, ATornListAppendIsCompletedBeforeTheNextAppend) {
    folder.write("parts.lst", "Valve\r\nPu");
    folder.write(".parts.lst.journal", entry(7, "Pump\r\n"));
    // The order matters: were Hose added first, it would land behind "Pu", and the entry at offset
    // 7 would then overwrite part of it.
    appendListLines(fs, folder.path("parts.lst"), {"Hose"});
    EXPECT_EQ(folder.read("parts.lst"), "Valve\r\nPump\r\nHose\r\n");
}

TEST_F(JournalTest, AReadOnlyListShowsTheCompletedLinesAndStaysAsItIs) {
    test::handOver(folder.dir().path());
    EXPECT_EQ(
        test::runUnprivileged([&] {
            folder.write("parts.lst", "Valve\r\nPu");
            folder.write(".parts.lst.journal", entry(7, "Pump\r\n"));
            QFile::setPermissions(folder.path("parts.lst"), QFileDevice::ReadOwner);
            // The entry is applied to the lines returned only; the file keeps its torn end.
            EXPECT_EQ(loadListFile(fs, folder.path("parts.lst")), (QStringList{"Valve", "Pump"}));
            EXPECT_EQ(folder.read("parts.lst"), "Valve\r\nPu");
        }),
        0);
}

TEST_F(JournalTest, AListJournalForAFileThatWasCutSinceIsIgnored) {
    folder.write("parts.lst", "A\r\n");
    // The list is 3 bytes long, so an entry at 500 does not join on to it.
    folder.write(".parts.lst.journal", entry(500, "Stale\r\n"));
    EXPECT_EQ(loadListFile(fs, folder.path("parts.lst")), (QStringList{"A"}));
    EXPECT_EQ(folder.read("parts.lst"), "A\r\n");
}

TEST_F(JournalTest, AnAppendLeavesNoJournal) {
    // Unlike a DataFile, a list has no flush to wait for: the journal must be gone when the call
    // returns.
    appendListLines(fs, folder.path("parts.lst"), {"Valve", "Pump"});
    EXPECT_EQ(folder.read("parts.lst"), "Valve\r\nPump\r\n");
    EXPECT_FALSE(folder.exists(".parts.lst.journal"));
}

TEST_F(JournalTest, AnAppendAfterALastLineWithoutItsEndKeepsBothLines) {
    // A line ends at a carriage return, with or without a line feed after it. "abc\n" is therefore
    // still open and gets "\r\n" before X, while "abc\r" is closed and gets nothing; an empty file
    // has no line to close.
    const struct {
        const char* name;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"open line", "abc", "abc\r\nX\r\n"},
        {"lone line feed is text", "abc\n", "abc\n\r\nX\r\n"},
        {"lone carriage return ends a line", "abc\r", "abc\rX\r\n"},
        {"whole line", "abc\r\n", "abc\r\nX\r\n"},
        {"empty file", "", "X\r\n"},
    };
    for (const auto& c : cases) {
        folder.write("order.txt", c.before);
        appendListLines(fs, folder.path("order.txt"), {"X"});
        EXPECT_EQ(folder.read("order.txt"), c.after) << c.name;
    }
}

TEST_F(JournalTest, EveryFailingStepOfAnAppendLeavesTheListAsItWasOrComplete) {
    test::FaultyFileSystem probe;
    folder.write("man.lst", "ACME\r\n");
    appendListLines(probe, folder.path("man.lst"), {"Bolt Co", "555"});
    // The probe made no calls before the append, so it needs no reset and failing counts from the
    // first call.
    const int steps = probe.calls();
    for (int failing = 1; failing <= steps; ++failing) {
        folder.write("man.lst", "ACME\r\n");
        test::FaultyFileSystem faulty;
        faulty.failAt(failing, FileErrorKind::DiskFull);
        try {
            appendListLines(faulty, folder.path("man.lst"), {"Bolt Co", "555"});
        } catch (const FileError&) {
        }
        const QStringList lines = loadListFile(fs, folder.path("man.lst"));
        // Both lines belong to one append, so a list with "Bolt Co" but without "555" would be a
        // failure.
        EXPECT_TRUE(lines == QStringList{"ACME"} ||
                    lines == (QStringList{"ACME", "Bolt Co", "555"}))
            << "step " << failing << ": " << lines.join('|').toStdString();
    }
}

TEST_F(JournalTest, AFailedRewriteLeavesTheOldListWhole) {
    test::FaultyFileSystem probe;
    folder.write("parts.lst", "old\r\nlines\r\n");
    rewriteListFile(probe, folder.path("parts.lst"), {"Apple"});
    const int steps = probe.calls();
    for (int failing = 1; failing <= steps; ++failing) {
        folder.write("parts.lst", "old\r\nlines\r\n");
        test::FaultyFileSystem faulty;
        faulty.failAt(failing, FileErrorKind::Io);
        try {
            rewriteListFile(faulty, folder.path("parts.lst"), {"Apple"});
        } catch (const FileError&) {
        }
        // The raw bytes are read, not loaded, so no recovery can help here: the file itself has to
        // be whole at each step. The new list is allowed too, as a step may fail after it has
        // taken its place.
        const QByteArray after = folder.read("parts.lst");
        EXPECT_TRUE(after == "old\r\nlines\r\n" || after == "Apple\r\n") << "step " << failing;
        EXPECT_FALSE(folder.exists(".parts.lst.rewriting")) << "step " << failing;
    }
}

}  // namespace
}  // namespace tolvern
