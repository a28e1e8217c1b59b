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

class ListFileTest : public ::testing::Test {
  protected:
    test::TempFolder folder;
    FileSystem& fs = PosixFileSystem::instance();
};

TEST_F(ListFileTest, AppendCreatesThenAdds) {
    appendListLines(fs, folder.path("man.lst"), {"ACME", ""});
    appendListLines(fs, folder.path("man.lst"), {QString::fromUtf8("Müller ")});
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

// Views into one buffer, gathered on several threads in rounds: the same
// bytes, line for line, as the rewrite one entry at a time, in the order
// asked for (here scattered over the buffer, as a sorted list is).
TEST_F(ListFileTest, RewriteFromViewsWritesTheLinesInTheOrderGiven) {
    const int count = 1200000;  // more than two rounds
    std::string buffer;
    std::vector<std::pair<qsizetype, qsizetype>> lines;
    for (int i = 0; i < count; ++i) {
        const std::string line = std::to_string(qint64(i) * 7919 % count) + (i % 5 ? "" : " \xE9");
        lines.emplace_back(qsizetype(buffer.size()), qsizetype(line.size()));
        buffer += line;
    }
    auto entryAt = [&](qsizetype i) {
        const auto& [at, n] = lines[size_t((i * 104729) % count)];
        return QByteArrayView(buffer.data() + at, n);
    };
    for (const qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(count)}) {
        SCOPED_TRACE(n);
        rewriteListFile(fs, folder.path("one.lst"), n, entryAt);
        std::vector<qsizetype> told;
        rewriteListFileFromViews(fs, folder.path("views.lst"), n, entryAt,
                                 [&](qsizetype written) { told.push_back(written); });
        EXPECT_TRUE(folder.read("views.lst") == folder.read("one.lst"))
            << folder.read("views.lst").size() << " against " << folder.read("one.lst").size();
        if (n > 0) {
            ASSERT_FALSE(told.empty());
            EXPECT_EQ(told.back(), n);
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        }
    }
    EXPECT_EQ(folder.read("views.lst").count("\r\n"), count);
}

TEST_F(ListFileTest, AppendFailureReachesTheCaller) {
    test::FaultyFileSystem faulty;
    faulty.failAt(1, FileErrorKind::Permission);
    EXPECT_THROW(appendListLines(faulty, folder.path("po.lst"), {"1"}), FileError);
    EXPECT_FALSE(folder.exists("po.lst"));
}

}  // namespace
}  // namespace tolvern
