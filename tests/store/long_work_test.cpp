// Long work of a book reported to the platform as it goes: the copies of
// Delete, Back and Store, and a book of 50 GB whose keys New waits for.
#include "platform/long_work.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <cstring>

#include "books/parts_book.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

using Work = test::ScriptedPlatform::Work;

// Steps that only go up and reach the end of the work.
void expectWholeWork(const Work& w, const char* what, qint64 total, qint64 lastAtLeast) {
    EXPECT_EQ(w.what, what);
    EXPECT_EQ(w.total, total);
    EXPECT_TRUE(w.ended);
    ASSERT_FALSE(w.steps.empty());
    EXPECT_TRUE(std::is_sorted(w.steps.begin(), w.steps.end()));
    EXPECT_GE(w.steps.back(), lastAtLeast);
    EXPECT_LE(w.steps.back(), total);
    EXPECT_LE(w.steps.size(), 1001u) << "spaced, not one call a record";
}

class LongWorkTest : public ::testing::Test {
  protected:
    LongWorkTest() : form(partsDefinition()) {}
    // A book of `records` parts, numbered P1, P2, ... in Partnum.
    void openBookOf(int records) {
        QByteArray file(qint64(records) * kRecordLen, '\0');
        BookRecord r;
        for (int i = 0; i < records; ++i) {
            r.store("Partnum", QStringLiteral("P%1").arg(i + 1));
            r.store("Description", QStringLiteral("Part %1").arg(i + 1));
            std::memcpy(file.data() + qint64(i) * kRecordLen, r.data(), kRecordLen);
        }
        folder.write("part.dat", file);
        book =
            std::make_unique<PartsBook>(form, platform, PosixFileSystem::instance(), folder.dir());
        book->load();
    }

    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form;
    std::unique_ptr<PartsBook> book;
};

// Once the book's keys are read, New's checks and the search find their
// record without a pass over the records.
TEST_F(LongWorkTest, TheChecksOfNewAndTheSearchMakeNoPassOverTheRecords) {
    openBookOf(5000);
    book->dispatch("Last");
    form["Partnum"] = "P9999";
    form["Description"] = "Gear";
    book->dispatch("New");
    EXPECT_EQ(book->recordCount(), 5001);
    platform.inputs.push_back("P2500");
    book->dispatch("Search1");
    EXPECT_EQ(book->currentRecord(), 2500);
    for (const Work& w : platform.longWorks) {
        EXPECT_NE(w.what, "Looking through the records");
        EXPECT_TRUE(w.ended);
    }
}

TEST_F(LongWorkTest, DeleteReportsItsCopy) {
    openBookOf(10000);
    for (int i = 0; i < 4; ++i) book->dispatch("Next");  // record 5
    book->dispatch("Delete");
    ASSERT_EQ(platform.longWorks.size(), 1u);
    expectWholeWork(platform.longWorks[0], "Deleting the record", 10000, 9999);
    EXPECT_EQ(folder.read("part.dat").size(), qint64(9999) * kRecordLen);
    EXPECT_EQ(form["Partnum"], "P6");
}

TEST_F(LongWorkTest, BackAndStoreReportTheirCopies) {
    openBookOf(8000);
    test::TempFolder stick;
    platform.fileChoices.push_back(stick.path("part.dat"));
    book->dispatch("Back");
    platform.fileChoices.push_back(stick.path("part.dat"));
    book->dispatch("Store");
    ASSERT_EQ(platform.longWorks.size(), 2u);
    expectWholeWork(platform.longWorks[0], "Making the backup", 8000, 7950);
    expectWholeWork(platform.longWorks[1], "Restoring the backup", 8000, 7950);
    EXPECT_EQ(stick.read("part.dat"), folder.read("part.dat"));
}

TEST_F(LongWorkTest, FailedWorkEndsToo) {
    // Cut short by an exception in the middle.
    try {
        LongWork work(platform, "Failing", 100);
        work.step(50);
        throw FileError(FileErrorKind::Io, QString(), "injected");
    } catch (const FileError&) {
    }
    EXPECT_TRUE(platform.longWorks.back().ended);
    EXPECT_EQ(platform.longWorks.back().steps, std::vector<qint64>{50});
}

TEST_F(LongWorkTest, ABookOfFiftyGigabytesOpensAndNewAnswersWithProgress) {
    {
        QFile f(folder.path("part.dat"));
        if (!f.open(QIODevice::WriteOnly) || !f.resize(50'000'000'000LL))
            GTEST_SKIP() << "no sparse file of 50 GB on this file system";
    }
    QElapsedTimer clock;
    clock.start();
    book = std::make_unique<PartsBook>(form, platform, PosixFileSystem::instance(), folder.dir());
    book->load();
    const int count = 3'607'504;  // 50,000,000,000 / 13,860, rounded
    EXPECT_EQ(book->recordCount(), count);
    EXPECT_LT(clock.elapsed(), 1000) << "opening counts; the keys are read meanwhile";

    book->dispatch("Last");
    form["Partnum"] = "BIG-1";
    form["Description"] = "Gear";
    clock.restart();
    book->dispatch("New");
    const qint64 ms = clock.elapsed();
    std::printf("New over %d records: %lld ms\n", count, static_cast<long long>(ms));
    EXPECT_EQ(book->recordCount(), count + 1);
    EXPECT_EQ(QFile(folder.path("part.dat")).size(), qint64(count + 1) * kRecordLen);
    // New waits for the keys, which are read once for both checks.
    ASSERT_EQ(platform.longWorks.size(), 1u);
    expectWholeWork(platform.longWorks[0], "Reading the keys", count, count - count / 1000);
    QFile::resize(folder.path("part.dat"), 0);  // the disk space back at once
}

}  // namespace
}  // namespace tolvern
