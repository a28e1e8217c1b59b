/*
 * Checks list files stored as CP1252 lines ended by CR LF: bytes are split into strings, and lines
 * are appended, loaded, rewritten whole or cut by byte range. The file tests work in a temporary
 * folder and compare the raw bytes on disk with the expected ones, so a wrong line end or encoding
 * shows. Failures must arrive as FileError, with the old file intact or no new one made.
 */
#include "store/list_file.h"

#include <gtest/gtest.h>

#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

TEST(ListLines, SplitsAsTheFilesAreWritten) {
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lone cr", "a\rb\r", {"a", "b"}},
        {"no final end", "a\r\nb", {"a", "b"}},
        {"blank lines", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"empty", "", {}},
        {"lone lf stays in the line", "a\nb\r\n", {"a\nb"}},
        {"cp1252", "\xE9\x80\r\n", {QString::fromUtf8("é€")}},
        {"nul inside", QByteArray("a\0b\r\n", 5), {QString(QChar(u'a')) + QChar(0) + u'b'}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitListLines(c.bytes), c.lines) << c.name;
}

// GoogleTest builds a new fixture for each test, so no list file carries over from one test to the
// next.
class ListFileTest : public ::testing::Test {
  protected:
    test::TempFolder folder;
    FileSystem& fs = PosixFileSystem::instance();
};

TEST_F(ListFileTest, AppendCreatesThenAdds) {
    appendListLines(fs, folder.path("man.lst"), {"ACME", ""});
    appendListLines(fs, folder.path("man.lst"), {QString::fromUtf8("Müller ")});
    // An empty string becomes a bare CR LF, and the trailing space of the last name is kept, so
    // loading gives back exactly what was appended.
    EXPECT_EQ(folder.read("man.lst"), QByteArray("ACME\r\n\r\nM\xFCller \r\n"));
    EXPECT_EQ(loadListFile(fs, folder.path("man.lst")),
              (QStringList{"ACME", "", QString::fromUtf8("Müller ")}));
}

TEST_F(ListFileTest, MissingFileLoadsNothing) {
    EXPECT_TRUE(loadListFile(fs, folder.path("parts.lst")).isEmpty());
}

TEST_F(ListFileTest, RewriteReplacesTheWholeFile) {
    folder.write("parts.lst", "old\r\nlines\r\n");
    rewriteListFile(fs, folder.path("parts.lst"), {"", "Apple", "Banana"});
    EXPECT_EQ(folder.read("parts.lst"), QByteArray("\r\nApple\r\nBanana\r\n"));
}

// The new bytes given whole go out as they are, in pieces, each piece told.
TEST_F(ListFileTest, RewriteFromBytesWritesThemWholeAndTellsEachPiece) {
    QByteArray big;
    // Just over 40 MiB, so that pieces of 16 MiB make three writes, the last one partly filled.
    for (int i = 0; big.size() < (40 << 20); ++i)
        big += QByteArray::number(qint64(i) * 7919) + " \xE9\r\n";
    for (const QByteArray& bytes : {QByteArray(), QByteArray("k1\r\n"), big}) {
        SCOPED_TRACE(bytes.size());
        folder.write("parts.lst", "old\r\nlines\r\n");
        std::vector<qint64> told;
        rewriteListFileBytes(fs, folder.path("parts.lst"), bytes,
                             [&](qint64 written) { told.push_back(written); });
        EXPECT_TRUE(folder.read("parts.lst") == bytes) << folder.read("parts.lst").size();
        if (!bytes.isEmpty()) {
            ASSERT_FALSE(told.empty());
            // The callback gets the running total, not the size of the piece, so its last value is
            // the full length.
            EXPECT_EQ(told.back(), bytes.size());
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        }
        // Rounded up: no bytes give 0 calls, 4 bytes give 1 and the big list gives 3.
        EXPECT_EQ(told.size(), std::size_t((bytes.size() + (16 << 20) - 1) / (16 << 20)));
    }
}

// Bytes taken out of the middle, at either end, none or all; a range the
// file does not hold leaves it whole.
TEST_F(ListFileTest, RewriteWithoutARangeCopiesTheRest) {
    const QByteArray file = "Axle\r\nBolt\r\nCam\r\n";
    struct Case {
        qint64 from, to;
        bool fits;
    };
    // The lines start at 0, 6 and 12 and the file ends at 17; `to` is exclusive, so 6 to 12
    // removes Bolt alone and 5 to 5 removes nothing.
    for (const Case c :
         {Case{0, 6, true}, Case{6, 12, true}, Case{12, 17, true}, Case{5, 5, true},
          Case{0, 17, true}, Case{12, 18, false}, Case{7, 6, false}, Case{-1, 3, false}}) {
        SCOPED_TRACE(c.from);
        SCOPED_TRACE(c.to);
        folder.write("parts.lst", file);
        if (c.fits) {
            rewriteListFileWithout(fs, folder.path("parts.lst"), c.from, c.to);
            EXPECT_EQ(folder.read("parts.lst"), file.left(c.from) + file.mid(c.to));
        } else {
            EXPECT_THROW(rewriteListFileWithout(fs, folder.path("parts.lst"), c.from, c.to),
                         FileError);
            EXPECT_EQ(folder.read("parts.lst"), file);
        }
        // The temporary file must be gone after a refused range as well as after a finished
        // rewrite.
        EXPECT_FALSE(folder.exists(".parts.lst.rewriting"));
    }
}

TEST_F(ListFileTest, AppendFailureReachesTheCaller) {
    test::FaultyFileSystem faulty;
    faulty.failAt(1, FileErrorKind::Permission);
    EXPECT_THROW(appendListLines(faulty, folder.path("po.lst"), {"1"}), FileError);
    EXPECT_FALSE(folder.exists("po.lst"));
}

}  // namespace
}  // namespace tolvern
