// Find in All Books without a window: the folding of case and accents, a
// fixture with a match in every field of every book, what each hit carries,
// and a cancel that stops the workers and hands nothing over afterwards.
#include "search/find_all.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <set>

#include "books/book_table.h"
#include "store/book_record.h"
#include "store/cp1252.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

struct Collected {
    std::mutex guard;
    std::condition_variable change;
    std::vector<FindHit> hits;
    int batches = 0;
    bool done = false;
    qint64 matches = -1;
};

// Runs a search to its end (at most a minute) and gives what it found.
std::vector<FindHit> findAll(const QDir& folder, const QString& text, qint64* matches = nullptr,
                             int* batches = nullptr) {
    Collected c;
    {
        FindAllSearch search(
            PosixFileSystem::instance(), folder, text,
            [&](std::vector<FindHit> hits) {
                const std::lock_guard<std::mutex> hold(c.guard);
                ++c.batches;
                for (FindHit& h : hits) c.hits.push_back(std::move(h));
            },
            [&](qint64 n) {
                const std::lock_guard<std::mutex> hold(c.guard);
                c.done = true;
                c.matches = n;
                c.change.notify_all();
            });
        std::unique_lock<std::mutex> hold(c.guard);
        c.change.wait_for(hold, std::chrono::seconds(60), [&] { return c.done; });
        EXPECT_TRUE(c.done) << "the search did not finish";
    }
    if (matches) *matches = c.matches;
    if (batches) *batches = c.batches;
    std::sort(c.hits.begin(), c.hits.end(), [](const FindHit& a, const FindHit& b) {
        return std::tie(a.book, a.record, a.field) < std::tie(b.book, b.record, b.field);
    });
    return c.hits;
}

TEST(FindFold, IgnoresCaseAndAccentsOfTheCodePage) {
    const struct {
        const char* typed;
        const char* folded;
    } cases[] = {
        {"Pump", "pump"},     {"ÉCOLE", "ecole"}, {"Müller", "muller"}, {"ÇÀÑ", "can"},
        {"Straße", "straße"}, {"ŒUVRE", "œuvre"}, {"Ÿ", "y"},           {"P-100 ", "p-100 "},
    };
    for (const auto& c : cases) {
        const auto got = find_fold::query(QString::fromUtf8(c.typed));
        ASSERT_TRUE(got) << c.typed;
        EXPECT_EQ(*got, cp1252::encode(QString::fromUtf8(c.folded))) << c.typed;
    }
    // A letter outside the code page with a plain form in it is found by that form.
    EXPECT_EQ(find_fold::query(QString::fromUtf8("Ā")), QByteArray("a"));
    EXPECT_FALSE(find_fold::query(QString::fromUtf8("Ω")));
}

class FindAllTest : public ::testing::Test {
  protected:
    // In every book: record 1 without the word, then one record per field
    // holding it in that field alone, spelled with accents and capitals.
    void writeBooks() {
        for (const BookKind& kind : bookTable()) {
            const BookDefinition& def = kind.definition();
            QByteArray bytes;
            BookRecord plain;
            for (const FieldDef& f : def.fields) plain.store(f.member, QStringLiteral("plain"));
            bytes.append(plain.data(), BookRecord::size());
            for (const FieldDef& f : def.fields) {
                BookRecord r;
                for (const FieldDef& g : def.fields) r.store(g.member, QStringLiteral("x"));
                r.store(def.searchMember, QStringLiteral("K-") + memberName(f.member));
                const QString text = f.multiLine ? QStringLiteral("First line\r\nthe CAFÉ Crème")
                                                 : QStringLiteral("the CAFÉ Crème");
                if (f.member != def.searchMember)
                    r.store(f.member, text);
                else
                    r.store(f.member, QStringLiteral("CAFÉ K"));
                bytes.append(r.data(), BookRecord::size());
            }
            folder.write(def.dataFile, bytes);
        }
    }
    test::TempFolder folder;
};

TEST_F(FindAllTest, FindsTheTextInEveryFieldOfEveryBook) {
    writeBooks();
    qint64 matches = 0;
    const std::vector<FindHit> hits = findAll(folder.dir(), QStringLiteral("cafe"), &matches);
    std::size_t fields = 0;
    for (const BookKind& kind : bookTable()) fields += kind.definition().fields.size();
    EXPECT_EQ(hits.size(), fields);
    EXPECT_EQ(matches, qint64(fields));
    std::set<std::pair<int, QString>> seen;
    for (const FindHit& h : hits) {
        const BookDefinition& def = bookTable()[std::size_t(h.book)].definition();
        SCOPED_TRACE((def.caption + u' ' + h.field).toStdString());
        EXPECT_GE(h.record, 2);  // record 1 has no match
        // The hit's field is the one that record holds the word in.
        const FieldDef& f = def.fields[std::size_t(h.record - 2)];
        EXPECT_TRUE(seen.insert({h.book, memberName(f.member)}).second);
        if (f.member != def.searchMember) {
            EXPECT_EQ(h.key, QStringLiteral("K-") + memberName(f.member));
            EXPECT_EQ(h.snippet.mid(h.matchStart, h.matchLength), QStringLiteral("CAFÉ"));
            EXPECT_FALSE(h.snippet.contains(u'\n'));
        }
        EXPECT_FALSE(h.field.endsWith(u':'));
    }
    EXPECT_EQ(seen.size(), fields);
}

TEST_F(FindAllTest, AccentsAndCaseInTheTypedTextToo) {
    writeBooks();
    const auto crème = findAll(folder.dir(), QString::fromUtf8("CREME"));
    const auto creme = findAll(folder.dir(), QString::fromUtf8("crème"));
    EXPECT_FALSE(crème.empty());
    EXPECT_EQ(crème.size(), creme.size());
    EXPECT_TRUE(findAll(folder.dir(), QStringLiteral("plainx")).empty());
    // Outer blanks of the typed text are no part of it; the padding of a member never matches.
    EXPECT_TRUE(findAll(folder.dir(), QStringLiteral("   ")).empty());
    EXPECT_EQ(findAll(folder.dir(), QStringLiteral(" cafe ")).size(),
              findAll(folder.dir(), QStringLiteral("CAFE")).size());
}

TEST_F(FindAllTest, MissingBooksAndAnUnmatchableTextFindNothing) {
    qint64 matches = -1;
    EXPECT_TRUE(findAll(folder.dir(), QStringLiteral("pump"), &matches).empty());
    EXPECT_EQ(matches, 0);
    writeBooks();
    EXPECT_TRUE(findAll(folder.dir(), QString::fromUtf8("Ω"), &matches).empty());
    EXPECT_EQ(matches, 0);
}

// Many records, every one a match, on a few threads.
void writeLargeParts(test::TempFolder& folder, int count) {
    const BookDefinition& parts = bookTable()[0].definition();
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        BookRecord r;
        r.store("Partnum", QStringLiteral("P-%1").arg(i + 1));
        r.store("Description", QStringLiteral("Pump seal"));
        bytes.append(r.data(), BookRecord::size());
    }
    folder.write(parts.dataFile, bytes);
}

TEST_F(FindAllTest, HitsComeInBatchesAndStopAtTheLimit) {
    writeLargeParts(folder, 12000);
    qint64 matches = 0;
    int batches = 0;
    const auto hits = findAll(folder.dir(), QStringLiteral("seal"), &matches, &batches);
    EXPECT_EQ(matches, 12000);
    EXPECT_EQ(hits.size(), std::size_t(FindAllSearch::kMostHits));
    EXPECT_GT(batches, 1);
    // Each record once, by its own number.
    std::set<int> records;
    for (const FindHit& h : hits) {
        records.insert(h.record);
        EXPECT_EQ(h.key, QStringLiteral("P-%1").arg(h.record));
    }
    EXPECT_EQ(records.size(), hits.size());
}

TEST_F(FindAllTest, ACancelStopsTheWorkersAndHandsNothingOverAfterwards) {
    writeLargeParts(folder, 20000);
    std::atomic<bool> cancelled{false};
    std::atomic<int> late{0}, done{0}, batches{0};
    {
        FindAllSearch search(
            PosixFileSystem::instance(), folder.dir(), QStringLiteral("pump"),
            [&](std::vector<FindHit>) {
                if (cancelled) ++late;
                ++batches;
            },
            [&](qint64) { ++done; }, 2);
        // Wait for the first batch (at most a minute), then cancel.
        QElapsedTimer t;
        t.start();
        while (batches == 0 && t.elapsed() < 60000) QThread::msleep(1);
        search.cancel();
        cancelled = true;
        QThread::msleep(50);  // long enough for a worker that ignored it to hand more over
    }
    EXPECT_EQ(late, 0);
    EXPECT_EQ(done, 0);
    EXPECT_GE(batches, 1);
}

}  // namespace
}  // namespace tolvern
