#include "store/data_file.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace tolvern {
namespace {

TEST(RecordCount, RoundsHalfToEvenAndIsAtLeastOne) {
    const struct {
        qint64 length;
        int count;
    } cases[] = {{0, 1}, {6930, 1}, {13860, 1}, {20790, 2}, {27720, 2}, {34650, 2},
                 {48510, 4}, {13859, 1}, {41579, 3}};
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
    EXPECT_EQ(folder.read("part.dat").size(), 2 * kRecordLen);
    EXPECT_EQ(f.recordCount(), 2);
    BookRecord back;
    f.read(2, back);
    EXPECT_EQ(back, r);
}

TEST_F(DataFileTest, ShortLastRecordReadsZeroPadded) {
    folder.write("part.dat", QByteArray(kRecordLen + 100, 'x'));
    DataFile f(fs, folder.path("part.dat"));
    BookRecord r;
    f.read(2, r);
    EXPECT_EQ(QByteArray(r.data(), 100), QByteArray(100, 'x'));
    EXPECT_EQ(QByteArray(r.data() + 100, kRecordLen - 100), QByteArray(kRecordLen - 100, '\0'));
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
        FAIL() << "opened a file in a missing folder";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileErrorKind::NotFound);
    }
}

}  // namespace
}  // namespace tolvern
