/*
 * Checks that records and spans are read, written and copied by their place in the file, with
 * bytes past the end taken as zeros. The cases prepare a file in a temporary folder, work on it
 * through a DataFile or an open File, and compare the file's bytes or the filled buffer. The
 * copying and span cases run over several file systems, since each may take a different route to
 * the same bytes. Each test has its own folder, so no file carries over.
 */
#include "store/data_file.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// Lengths are in records of 13860 bytes: 20790 is 1.5 and 34650 is 2.5, and both give 2, the even
// neighbour, while 48510 is 3.5 and gives 4. Half a record, 6930, would round to 0 and is raised
// to 1.
TEST(RecordCount, RoundsHalfToEvenAndIsAtLeastOne) {
    const struct {
        qint64 length;
        int count;
    } cases[] = {{0, 1},
                 {6930, 1},
                 {13860, 1},
                 {20790, 2},
                 {27720, 2},
                 {34650, 2},
                 {48510, 4},
                 {13859, 1},
                 {41579, 3},
                 // A sparse file of petabytes: as many as 32-bit record numbers reach.
                 {qint64(INT_MAX) * 13860, INT_MAX - 1},
                 {qint64(1) << 60, INT_MAX - 1}};
    for (const auto& c : cases) EXPECT_EQ(recordCountFromLength(c.length), c.count) << c.length;
}

class DataFileTest : public ::testing::Test {
  protected:
    test::TempFolder folder;
    FileSystem& fs = PosixFileSystem::instance();
};

TEST_F(DataFileTest, NewFileCountsOneAndReadsEmpty) {
    DataFile f(fs, folder.path("part.dat"));
    EXPECT_TRUE(folder.exists("part.dat"));
    EXPECT_EQ(f.recordCount(), 1);
    BookRecord r;
    // Junk in the buffer shows that a read past the end clears it rather than leaving it alone.
    r.store("Partnum", "junk");
    f.read(1, r);
    EXPECT_EQ(r, BookRecord());
}

TEST_F(DataFileTest, WritingPastTheEndExtendsByOneRecord) {
    DataFile f(fs, folder.path("part.dat"));
    BookRecord r;
    r.store("Description", "VALVE");
    f.write(1, r);
    f.write(2, r);
    // Read while f is still open, so the writes must reach the file without a close.
    EXPECT_EQ(folder.read("part.dat").size(), 2 * kRecordLen);
    EXPECT_EQ(f.recordCount(), 2);
    BookRecord back;
    f.read(2, back);
    EXPECT_EQ(back, r);
}

TEST_F(DataFileTest, ShortLastRecordReadsZeroPadded) {
    // The count for this length rounds down to 1, yet record 2 is readable: reading goes by the
    // bytes present, not by the count.
    folder.write("part.dat", QByteArray(kRecordLen + 100, 'x'));
    DataFile f(fs, folder.path("part.dat"));
    BookRecord r;
    f.read(2, r);
    EXPECT_EQ(QByteArray(r.data(), 100), QByteArray(100, 'x'));
    EXPECT_EQ(QByteArray(r.data() + 100, kRecordLen - 100), QByteArray(kRecordLen - 100, '\0'));
}

TEST_F(DataFileTest, ReadMemberFillsOnlyThatMember) {
    {
        // This instance closes at the end of the block, so the member is read below by one that
        // has not held the record.
        DataFile f(fs, folder.path("part.dat"));
        BookRecord r;
        r.store("Partnum", "P-1");
        r.store("Description", "Valve");
        f.write(1, r);
    }
    DataFile f(fs, folder.path("part.dat"));
    BookRecord r;
    r.store("Partnum", "junk");
    r.store("Description", "junk");
    f.readMember(1, member("Description"), r);
    EXPECT_EQ(r.text("Description").trimmed(), "Valve");
    EXPECT_EQ(r.text("Partnum").trimmed(), "junk");
    // Past the end the member is emptied, as a whole record would be, but the rest of the buffer
    // still stays.
    f.readMember(2, member("Description"), r);  // past the end
    EXPECT_EQ(r.text("Description"), "");
    EXPECT_EQ(r.text("Partnum").trimmed(), "junk");
}

// A plain File that leaves copying to the default: through a buffer.
class ForwardingFile : public File {
  public:
    explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
    qint64 readAt(qint64 o, char* b, qint64 n) override { return inner_->readAt(o, b, n); }
    void writeAt(qint64 o, const char* b, qint64 n) override { inner_->writeAt(o, b, n); }
    void append(const char* b, qint64 n) override { inner_->append(b, n); }
    qint64 size() override { return inner_->size(); }
    void sync() override { inner_->sync(); }

  private:
    std::unique_ptr<File> inner_;
};

class ForwardingFileSystem : public FileSystemWrapper {
  public:
    ForwardingFileSystem() : FileSystemWrapper(PosixFileSystem::instance()) {}
    // Wrapping happens here, so every file opened through this system lacks the inner file's own
    // way of copying.
    std::unique_ptr<File> open(const QString& path, OpenMode mode) override {
        return std::make_unique<ForwardingFile>(target_.open(path, mode));
    }
};

// Copying records gives the bytes that reading them one by one and writing
// them gives, zero records past the source's end included, on every road:
// the kernel's copy, the buffered default, a wrapped file, and a file with a
// journal.
TEST_F(DataFileTest, CopiedRecordsAreWhatReadingGives) {
    QByteArray source;
    // The record number shifts the letters, so a copy from the wrong record shows: the first bytes
    // of the three records are a, p and e.
    for (int i = 0; i < 3 * kRecordLen; ++i) source += char('a' + (i * 7 + i / kRecordLen) % 26);
    // The row {kRecordLen + 100, 2, 3, 1} copies 100 real bytes and then zeros to the end of three
    // records; a count of 0 must leave the target empty.
    const struct {
        qint64 sourceLength;
        int first, count, to;
    } cases[] = {
        {3 * kRecordLen, 1, 3, 1},   {3 * kRecordLen, 2, 2, 1},
        {3 * kRecordLen, 3, 1, 2},   {kRecordLen + kRecordLen / 2, 1, 2, 1},
        {kRecordLen + 100, 2, 3, 1}, {0, 1, 1, 1},
        {3 * kRecordLen, 1, 0, 1},
    };
    test::FaultyFileSystem faulty;
    ForwardingFileSystem forwarding;
    FileSystem* systems[] = {&fs, &faulty, &forwarding};
    for (const auto& c : cases) {
        folder.write("part.dat", source.left(c.sourceLength));
        QByteArray expected;
        {
            DataFile in(fs, folder.path("part.dat"), DataFile::Journal::Off);
            BookRecord r;
            // Records before the target position are filled with z, which the copy must leave as
            // they are.
            expected = QByteArray(qint64(c.to - 1) * kRecordLen, 'z');
            for (int i = 0; i < c.count; ++i) {
                in.read(c.first + i, r);
                expected += QByteArray(r.data(), kRecordLen);
            }
        }
        for (FileSystem* system : systems) {
            for (const auto journal : {DataFile::Journal::Off, DataFile::Journal::On}) {
                // Written afresh for each road, so a result cannot come from the one before.
                folder.write("part.tmp", QByteArray(qint64(c.to - 1) * kRecordLen, 'z'));
                {
                    DataFile in(*system, folder.path("part.dat"), DataFile::Journal::Off);
                    DataFile out(*system, folder.path("part.tmp"), journal);
                    out.copyRecords(in, c.first, c.count, c.to);
                    out.flush();
                }
                EXPECT_EQ(folder.read("part.tmp"), expected)
                    << c.sourceLength << " " << c.first << " " << c.count << " " << c.to;
            }
        }
    }
}

TEST_F(DataFileTest, ClosedFileFailsAndClosingTwiceIsHarmless) {
    DataFile f(fs, folder.path("part.dat"));
    f.close();
    f.close();
    BookRecord r;
    EXPECT_THROW(f.read(1, r), FileError);
}

TEST_F(DataFileTest, MissingFolderIsNotFound) {
    try {
        DataFile f(fs, folder.path("nowhere/part.dat"));
        // EXPECT_THROW would not let the test look at the kind, so a missing throw is reported by
        // hand.
        FAIL() << "opened a file in a missing folder";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileErrorKind::NotFound);
    }
}

// Many spans at once (the real file shares them among threads) read what
// span-by-span reads give, the bytes past the end as zeros.
TEST(ReadSpans, ManySpansReadAsOneAtATime) {
    test::TempFolder folder;
    QByteArray bytes(3'000'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    folder.write("spans.dat", bytes);
    constexpr qint64 kStride = 97, kLength = 13, kOffset = 5;
    // This gives 30930 spans: number 30927, counted from 0, starts at 2999924 and is whole, and
    // the last two start past the end.
    const qint64 count = bytes.size() / kStride + 3;  // the last ones past the end
    auto real = PosixFileSystem::instance().open(folder.path("spans.dat"), OpenMode::Read);
    // Any span left unfilled keeps its question marks.
    QByteArray many(count * kLength, '?');
    real->readSpans(kOffset, kStride, kLength, count, many.data());
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray want =
            bytes.mid(kOffset + i * kStride, kLength).leftJustified(kLength, '\0');
        ASSERT_EQ(many.mid(i * kLength, kLength), want) << "span " << i;
    }
    // The one-read-a-span default gives the same bytes.
    test::FaultyFileSystem wrapped;
    auto plain = wrapped.open(folder.path("spans.dat"), OpenMode::Read);
    QByteArray one(count * kLength, '?');
    plain->readSpans(kOffset, kStride, kLength, count, one.data());
    EXPECT_EQ(one, many);
}

}  // namespace
}  // namespace tolvern
