// The key index against the plain pass over every record: the same record
// (the lowest one) for every key, after any sequence of the actions that
// change a book.
#include "store/key_index.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstring>
#include <random>
#include <thread>

#include "books/parts_book.h"
#include "engine/new_rules.h"
#include "engine/text_rules.h"
#include "store/cp1252.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

TEST(KeyHashTest, AStoredKeyHashesAsItsComparedText) {
    // Trimmed of spaces only, upper-cased by the rule, ending at a zero byte.
    const struct {
        QByteArray stored;
        QString compared;
    } cases[] = {
        {"  p-100  ", "P-100"},
        {"p-100\0junk", "P-100"},
        {"\tp\t", "\tP\t"},
        {"stra\xDF"
         "e",
         QStringLiteral("STRASSE")},
        {"\xE9t\xE9", QStringLiteral("\u00C9T\u00C9")},
        {"\x80 5", QStringLiteral("\u20AC 5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compared.toStdString());
        EXPECT_EQ(storedKeyHash(c.stored.constData(), c.stored.size()), keyHash(c.compared));
        EXPECT_NE(keyHash(c.compared), 0u);
    }
    EXPECT_EQ(storedKeyHash("     ", 5), 0u);
    EXPECT_EQ(storedKeyHash("\0abc", 4), 0u);
    EXPECT_NE(keyHash(u"P-1"), keyHash(u"P-2"));
}

// MemberKeys against a plain list of hashes, through random changes with few
// distinct hashes (long lists of equals) and many that share a slot.
TEST(MemberKeysTest, AnswersAsAListOfHashesDoes) {
    std::mt19937 random(20261221);
    std::vector<quint64> model;
    MemberKeys keys;
    auto randomHash = [&] {
        const quint64 h = random() % 40;
        return h < 30 ? h * 1024 : h;  // multiples of 1024 share the home slot
    };
    for (int step = 0; step < 20000; ++step) {
        const int what = int(random() % 10);
        if (what < 5) {
            const int n = 1 + int(random() % (model.size() + 1));
            const quint64 h = randomHash();
            if (n > int(model.size())) model.resize(size_t(n), 0);
            model[size_t(n - 1)] = h;
            keys.set(n, h);
        } else if (what < 8 && !model.empty()) {
            const int n = 1 + int(random() % model.size());
            model.erase(model.begin() + (n - 1));
            keys.erase(n);
        } else if (what == 8) {
            const int count = int(random() % (model.size() + 3));
            model.resize(size_t(count), 0);
            keys.resize(count);
        } else {
            keys = MemberKeys(model);  // as a build makes it
        }
        ASSERT_EQ(keys.size(), int(model.size()));
        const quint64 asked = randomHash();
        std::vector<int> expected;
        for (size_t i = 0; i < model.size(); ++i)
            if (asked != 0 && model[i] == asked) expected.push_back(int(i + 1));
        ASSERT_EQ(keys.records(asked), expected) << "step " << step << " hash " << asked;
    }
}

// The Parts book with the engine's look-up in reach.
class OpenPartsBook : public PartsBook {
  public:
    using PartsBook::PartsBook;
    std::optional<int> find(MemberName member, const QString& typed) {
        return scanForKey(member, typedKey(typed));
    }
};

// Keys with repeats, case twins, accent twins and one that upper case makes
// longer.
const QStringList kKeys = {"p-1",
                           "P-1",
                           " P-1",
                           "P-1 ",
                           "p-2",
                           QStringLiteral("\u00E9-3"),
                           QStringLiteral("\u00C9-3"),
                           QStringLiteral("stra\u00DFe"),
                           "STRASSE",
                           "Valve",
                           "VALVE",
                           "gear"};

class IndexAgainstScan : public ::testing::TestWithParam<bool> {
  protected:
    IndexAgainstScan() : form(partsDefinition()) {
        if (GetParam()) fs = &faulty;  // keys read at the first look-up, on this thread
        book = std::make_unique<OpenPartsBook>(form, platform, *fs, folder.dir());
    }

    QString pick() { return kKeys[int(random() % kKeys.size())]; }

    // The first record from 1 whose member equals the typed key, reading the
    // file as it stands.
    std::optional<int> scan(std::string_view name, const QString& typed) {
        const QByteArray bytes = folder.read("part.dat");
        const MemberInfo& m = member(name);
        const QString upper = typedKey(typed);
        for (int n = 1; n <= book->recordCount(); ++n) {
            char key[kRecordLen] = {};
            const qint64 at = qint64(n - 1) * kRecordLen + m.offset;
            if (at < bytes.size())
                std::memcpy(key, bytes.constData() + at,
                            size_t(std::min<qint64>(m.width, bytes.size() - at)));
            if (storedKeyEquals(key, m.width, upper)) return n;
        }
        return std::nullopt;
    }

    // Records holding keys from the pool, for a restore or an import.
    QByteArray recordsOfKeys(int count) {
        QByteArray out;
        for (int i = 0; i < count; ++i) {
            BookRecord r;
            r.store("Partnum", pick());
            r.store("Description", pick());
            out.append(r.data(), kRecordLen);
        }
        return out;
    }

    void expectSameAnswers(const std::string& after) {
        for (const MemberName name : {MemberName("Partnum"), MemberName("Description")})
            for (const QString& key : kKeys)
                ASSERT_EQ(book->find(name, key), scan(name, key))
                    << after << ": " << name << " " << key.toStdString();
    }

    void randomAction(std::string& done) {
        switch (random() % 9) {
            case 0:
            case 1: {
                done = "New";
                book->dispatch("Last");
                form["Partnum"] = pick();
                form["Description"] = pick();
                const bool taken =
                    scan("Partnum", form["Partnum"]) || scan("Description", form["Description"]);
                const int before = book->recordCount();
                book->dispatch("New");
                ASSERT_EQ(book->recordCount(), before + (taken ? 0 : 1)) << "New refused wrongly";
                break;
            }
            case 2:
            case 3:
                // A save by Next or Prev is not checked: keys repeat.
                done = "save";
                form["Partnum"] = pick();
                if (random() % 2) form["Description"] = pick();
                book->dispatch(random() % 3 ? "Next" : "Prev");
                break;
            case 4:
                done = "Delete";
                book->dispatch("Delete");
                break;
            case 5: {
                done = "Restore";
                backups.write("part.dat", recordsOfKeys(1 + int(random() % 30)));
                platform.fileChoices.push_back(backups.path("part.dat"));
                book->dispatch("Store");
                break;
            }
            case 6: {
                done = "import";
                const QByteArray added = recordsOfKeys(1 + int(random() % 5));
                book->changeFiles([&] {
                    QFile f(folder.path("part.dat"));
                    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
                    const int first = int(f.size() / kRecordLen) + 1;
                    f.seek(f.size());
                    f.write(added);
                    return first;
                });
                break;
            }
            case 7: {
                done = "Go To";
                const QString key = pick();
                const MemberName name =
                    random() % 2 ? MemberName("Partnum") : MemberName("Description");
                const auto expected = scan(name, key);
                const int before = book->currentRecord();
                book->findByKey(name, key);
                ASSERT_EQ(book->currentRecord(), expected.value_or(before));
                break;
            }
            default: {
                done = "search";
                const QString key = pick();
                const auto expected = scan("Partnum", key);
                const int before = book->currentRecord();
                platform.inputs.push_back(key);
                book->dispatch("Search1");
                ASSERT_EQ(book->currentRecord(), expected.value_or(before));
            }
        }
    }

    std::mt19937 random{std::random_device{}()};
    test::TempFolder folder, backups;
    test::ScriptedPlatform platform;
    test::MapForm form;
    test::FaultyFileSystem faulty;
    FileSystem* fs = &PosixFileSystem::instance();
    std::unique_ptr<OpenPartsBook> book;
};

TEST_P(IndexAgainstScan, FindsWhatThePassFindsAfterRandomActions) {
    const unsigned seed = std::random_device{}();
    random.seed(seed);
    std::printf("seed %u\n", seed);
    folder.write("part.dat", recordsOfKeys(40));
    book->load();
    expectSameAnswers("open");
    for (int step = 0; step < 120; ++step) {
        std::string done;
        randomAction(done);
        if (HasFatalFailure()) FAIL() << "seed " << seed << " step " << step;
        expectSameAnswers(done + " at step " + std::to_string(step));
        if (HasFatalFailure()) FAIL() << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(ReadAtOpenOrAtFirstLookUp, IndexAgainstScan, ::testing::Bool());

// A failed write leaves the file as it was, or as the journal makes it
// later; the index is read anew instead of following what the action meant.
TEST(KeyIndexFailures, AFailedSaveIsLookedUpFromTheFileAgain) {
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form(partsDefinition());
    test::FaultyFileSystem fs;
    QByteArray file;
    for (const char* key : {"A-1", "A-2", "A-3"}) {
        BookRecord r;
        r.store("Partnum", key);
        file.append(r.data(), kRecordLen);
    }
    folder.write("part.dat", file);
    OpenPartsBook book(form, platform, fs, folder.dir());
    book.load();
    ASSERT_EQ(book.find("Partnum", "A-2"), 2);
    // The write fails and so does putting the record back: the journal
    // completes the save once the disk takes writes again.
    form["Partnum"] = "B-1";
    fs.failOp("write part.dat", FileErrorKind::Io);
    book.dispatch("Next");
    ASSERT_FALSE(platform.messages.empty());
    fs.reset();
    book.dispatch("First");  // ends by completing what the journal holds
    ASSERT_EQ(folder.read("part.dat").left(3), "B-1");
    EXPECT_EQ(book.find("Partnum", "B-1"), 1);
    EXPECT_EQ(book.find("Partnum", "A-1"), std::nullopt);
    EXPECT_EQ(book.find("Partnum", "A-3"), 3);
}

// The keys read on the pool's threads: one piece fails while the other
// threads still read theirs. The failure comes back only once every thread
// has stopped, and the look-up then passes over every record instead.
TEST(KeyIndexFailures, AFailedThreadedReadEndsWithEveryThreadAndThePassAnswers) {
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form(partsDefinition());
    test::FaultyFileSystem fs;
    fs.threads(true);
    ASSERT_TRUE(fs.allowsThreads());
    QByteArray file;
    for (int i = 1; i <= 20000; ++i) {
        BookRecord r;
        r.store("Partnum", QStringLiteral("P-%1").arg(i));
        file.append(r.data(), kRecordLen);
    }
    folder.write("part.dat", file);
    // Each piece read on another thread a little slow, so that the others are
    // still being read when the fifth one fails (the pass, on this thread,
    // at full speed).
    const auto here = std::this_thread::get_id();
    fs.beforeStep = [here] {
        if (std::this_thread::get_id() != here)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    fs.failOp("piece part.dat", FileErrorKind::Io, 5);
    OpenPartsBook book(form, platform, fs, folder.dir());
    book.load();
    EXPECT_EQ(book.find("Partnum", "p-15000"), 15000);
    const int calls = fs.calls();
    const QStringList log = fs.log();
    EXPECT_GT(log.filter("piece part.dat").size(), 5) << "the pieces were read";
    EXPECT_LT(log.filter("piece part.dat").size(), 313) << "the read stopped short";
    EXPECT_GT(log.filter("read part.dat").size(), 1000) << "the pass over the records answered";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(fs.calls(), calls) << "no thread of the read goes on";
    EXPECT_TRUE(platform.messages.empty());
}

// Once read, the keys answer New's two checks with a read of no record
// (no key of the new record is in the book), where a pass read them all.
TEST(KeyIndexReads, NewReadsTheBookOnceNotPerCheck) {
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form(partsDefinition());
    test::FaultyFileSystem fs;
    QByteArray file;
    for (int i = 1; i <= 2000; ++i) {
        BookRecord r;
        r.store("Partnum", QStringLiteral("P-%1").arg(i));
        file.append(r.data(), kRecordLen);
    }
    file.append(BookRecord().data(), kRecordLen);  // the empty record New fills
    folder.write("part.dat", file);
    OpenPartsBook book(form, platform, fs, folder.dir());
    book.load();
    auto readsDuring = [&](const QString& key) {
        fs.reset();
        book.dispatch("Last");
        form["Partnum"] = key;
        form["Description"] = key;
        book.dispatch("New");
        return int(fs.log().filter("read part.dat").size());
    };
    const int first = readsDuring("N-1");
    EXPECT_LT(first, 2000 / 10) << "the keys come in large reads";
    EXPECT_LE(readsDuring("N-2"), 4) << "no pass over the records";
    EXPECT_EQ(book.recordCount(), 2003);
    EXPECT_EQ(book.find("Partnum", "n-1"), 2001);
    EXPECT_EQ(book.find("Partnum", "P-1500"), 1500);
}

}  // namespace
}  // namespace tolvern
