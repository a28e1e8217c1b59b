// Hostile and odd files around a book: a data file that is a link, a folder
// or a pipe; links planted at the names the book makes; a pipe or a folder
// picked in the backup dialogs; redo journals that cannot be applied.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "books/address_book.h"
#include "books/parts_book.h"
#include "platform/file_kind.h"
#include "store/list_file.h"
#include "store/redo_journal.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace tolvern {
namespace {

// The target need not exist and may even be the link itself, which the dangling and circular cases
// rely on.
bool makeLink(const QString& target, const QString& at) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

// The tests never open the other end, so a plain blocking open of the pipe would wait forever.
bool makePipe(const QString& at) {
    return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
}

// The false asks about the name itself; following the link would report what it leads to.
bool isLink(const QString& path) {
    return pathKind(path, false) == PathKind::Link;
}

QByteArray recordOf(char c) {
    return QByteArray(kRecordLen, c);
}

QByteArray entry(qint64 offset, const QByteArray& bytes) {
    return encodeJournalEntry(offset, bytes.constData(), bytes.size());
}

// A Parts book over a program folder, with a second folder elsewhere on the
// disk and a third as the user's stick.
class HostileFilesTest : public ::testing::Test {
  protected:
    HostileFilesTest() : form(partsDefinition()) {}

    // A second call builds the new book before the old one is destroyed, so unload the old one
    // first. The form and the platform are shared, so messages add up over both.
    void open() {
        book =
            std::make_unique<PartsBook>(form, platform, PosixFileSystem::instance(), folder.dir());
        book->load();
    }
    // The fields are set after Last because moving to a record fills the form, and New then stores
    // what the form holds. The part number is cleared so that the one on show is not carried over.
    void add(const char* description) {
        book->dispatch("Last");
        form["Partnum"] = QString();
        form["Description"] = description;
        book->dispatch("New");
    }
    // A data file of the given parts, made by a book in its own folder.
    QByteArray partsFile(std::initializer_list<const char*> parts) {
        // A folder and form of its own keep the maker's files apart from those under test. The
        // result has one record more than the parts named, the empty one at the end: Valve, Pump
        // and Hose give four.
        test::TempFolder made;
        test::MapForm madeForm(partsDefinition());
        PartsBook maker(madeForm, platform, PosixFileSystem::instance(), made.dir());
        maker.load();
        for (const char* p : parts) {
            madeForm["Description"] = p;
            maker.dispatch("New");
        }
        maker.unload();
        // The platform is shared with the test's own book, so this also drops messages the test
        // has gathered; call partsFile before the ones to be counted.
        platform.messages.clear();
        return made.read("part.dat");
    }
    // n counts from 1. A whole record is copied, so the file must hold at least n of them; check
    // the size first.
    static QString description(const QByteArray& file, int n) {
        BookRecord r;
        std::memcpy(r.data(), file.constData() + qint64(n - 1) * kRecordLen, kRecordLen);
        return r.text("Description").trimmed();
    }

    test::TempFolder folder;
    test::TempFolder elsewhere;
    test::TempFolder stick;
    test::ScriptedPlatform platform;
    test::MapForm form;
    // Declared last so that it is destroyed first, before the form, platform and folders it works
    // on.
    std::unique_ptr<PartsBook> book;
};

// Takes one linked book through delete, add, restore and backup. The changes are looked for in the
// folder the link leads to, and at the end both folders are listed, since replacing the data file
// by a rename would turn the link into a plain file and leave the real one stale.
TEST_F(HostileFilesTest, ALinkedDataFileIsChangedWhereItLeadsAndStaysALink) {
    elsewhere.write("stock.dat", partsFile({"Valve", "Pump", "Hose"}));
    const QByteArray backup = partsFile({"Belt"});
    ASSERT_TRUE(makeLink(elsewhere.path("stock.dat"), folder.path("part.dat")));
    open();
    EXPECT_EQ(book->recordCount(), 4);
    EXPECT_EQ(form["Description"], "Valve");

    book->dispatch("Next");
    book->dispatch("Delete");  // Pump
    QByteArray stock = elsewhere.read("stock.dat");
    // The size comes first because description() copies a whole record. Four records less Pump
    // leave Valve, Hose and the empty one.
    ASSERT_EQ(stock.size(), 3 * kRecordLen);
    EXPECT_EQ(description(stock, 1), "Valve");
    EXPECT_EQ(description(stock, 2), "Hose");

    add("Gear");
    stock = elsewhere.read("stock.dat");
    ASSERT_EQ(stock.size(), 4 * kRecordLen);
    EXPECT_EQ(description(stock, 3), "Gear");

    stick.write("part.dat", backup);
    platform.fileChoices.push_back(stick.path("part.dat"));
    book->dispatch("Store");
    EXPECT_EQ(elsewhere.read("stock.dat"), backup);
    EXPECT_EQ(form["Description"], "Belt");

    // Backed up onto a link on the stick: the copy goes where it leads.
    stick.write("real.dat", "old");
    ASSERT_TRUE(makeLink(stick.path("real.dat"), stick.path("link.dat")));
    platform.fileChoices.push_back(stick.path("link.dat"));
    book->dispatch("Back");
    EXPECT_EQ(stick.read("real.dat"), backup);
    EXPECT_TRUE(isLink(stick.path("link.dat")));

    EXPECT_TRUE(isLink(folder.path("part.dat")));
    EXPECT_EQ(QFileInfo(folder.path("part.dat")).symLinkTarget(), elsewhere.path("stock.dat"));
    const QStringList besideTheLink{"part.dat", "parts.lst", "parts.mdl"};
    EXPECT_EQ(folder.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              besideTheLink)
        << "no temporary, staging or journal file beside the link";
    EXPECT_EQ(elsewhere.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"stock.dat"});
    ASSERT_EQ(platform.messages.size(), 2u) << "Delete's question, the restore's";
    EXPECT_TRUE(platform.messages[0].text.startsWith("Delete this Record?"));
    EXPECT_TRUE(platform.messages[1].text.startsWith("Replace the "));
}

TEST_F(HostileFilesTest, TheJournalOfALinkedDataFileIsTheOneBesideWhereItLeads) {
    // As a crash in the middle of a write leaves it: the record half
    // written, its journal entry whole beside the file the link leads to.
    const QByteArray old = partsFile({"Valve", "Pump"});
    // Only the first record is replaced; offset 50 is where the description starts, so the new
    // text overwrites Valve and some of its padding.
    QByteArray fresh = old.left(kRecordLen);
    std::memcpy(fresh.data() + 50, "Valve, new", 10);
    elsewhere.write("stock.dat", fresh.left(5000) + old.mid(5000));
    elsewhere.write(".stock.dat.journal", entry(0, fresh));
    // If this entry were applied through the link, record 2 would turn into x; the comparison
    // below expects it as it was.
    folder.write(".part.dat.journal", entry(kRecordLen, recordOf('x')));  // no file's
    ASSERT_TRUE(makeLink(elsewhere.path("stock.dat"), folder.path("part.dat")));
    open();
    EXPECT_EQ(elsewhere.read("stock.dat"), fresh + old.mid(kRecordLen));
    EXPECT_FALSE(elsewhere.exists(".stock.dat.journal"));
    EXPECT_TRUE(isLink(folder.path("part.dat")));
    EXPECT_EQ(form["Description"], "Valve, new");
}

// Names the book makes for a moment, each with a link planted at it before
// the action that makes it; the link must not carry the write elsewhere.
struct PlantedCase {
    const char* name;
    const char* plantedIn;  // "folder" or "stick"
    const char* at;
    const char* action;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the type's namespace;
// without it a failure prints the raw bytes of the case.
void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.name;
}

class PlantedLink : public HostileFilesTest, public ::testing::WithParamInterface<PlantedCase> {};

// Round 0 plants a link to an existing file, where a write through it would change victim. Round 1
// plants a link to nothing, where a write through it would create made-here. Both must end with
// the link gone and the action done.
TEST_P(PlantedLink, RedirectsNoWrite) {
    const PlantedCase& c = GetParam();
    open();
    add("Valve");
    add("Pump");
    const QByteArray before = folder.read("part.dat");
    stick.write("part.dat", partsFile({"Belt"}));
    elsewhere.write("victim", "precious");
    const test::TempFolder& in = QString(c.plantedIn) == "stick" ? stick : folder;
    ASSERT_TRUE(makeLink(elsewhere.path("victim"), in.path(c.at)));
    ASSERT_TRUE(makeLink(elsewhere.path("made-here"), in.path(QString(c.at) + "-dangling")));
    // The dangling one takes the planted name in a second round.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            // rename moves the link itself, not what it leads to, and replaces whatever the first
            // round left at the name.
            ASSERT_EQ(::rename(QFile::encodeName(in.path(QString(c.at) + "-dangling")).constData(),
                               QFile::encodeName(in.path(c.at)).constData()),
                      0);
        }
        const QString action = c.action;
        if (action == "Store" || action == "Back")
            platform.fileChoices.push_back(stick.path(action == "Store" ? "part.dat" : "copy.dat"));
        if (action == "New")
            add(round == 0 ? "Gear" : "Belt");
        else {
            // Starting from record 1 gives Delete a real part to remove in both rounds and Next a
            // record to move to.
            book->dispatch("First");
            book->dispatch(action);
        }
        EXPECT_EQ(elsewhere.read("victim"), "precious") << "round " << round;
        EXPECT_FALSE(elsewhere.exists("made-here")) << "round " << round;
        EXPECT_FALSE(isLink(in.path(c.at))) << "round " << round;
    }
    // What the two rounds of the action did, as they do without a link.
    const QString action = c.action;
    const qint64 size = folder.read("part.dat").size();
    // The book starts with three records, Valve, Pump and the empty one. Two deletes leave one and
    // two additions make five; a restore takes the size of its source, two records, however often
    // it runs; Next and Back keep the size.
    const qint64 expected = action == "Delete"  ? before.size() - 2 * kRecordLen
                            : action == "New"   ? before.size() + 2 * kRecordLen
                            : action == "Store" ? stick.read("part.dat").size()
                                                : before.size();
    EXPECT_EQ(size, expected);
    if (action == "Back") {
        EXPECT_EQ(stick.read("copy.dat"), before);
    }
    EXPECT_FALSE(folder.exists(".part.dat.journal"));
}

// The backup's temporary name comes from the file picked, copy.dat, and lies beside it on the
// stick, so that case plants there and not in the book's folder.
INSTANTIATE_TEST_SUITE_P(
    Names, PlantedLink,
    ::testing::Values(PlantedCase{"Temporary", "folder", "part.tmp", "Delete"},
                      PlantedCase{"Journal", "folder", ".part.dat.journal", "Next"},
                      PlantedCase{"UndoNote", "folder", ".part.dat.undo.new", "New"},
                      PlantedCase{"Staging", "folder", ".part.dat.restoring", "Store"},
                      PlantedCase{"BackupCopy", "stick", ".copy.dat.backing-up", "Back"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the dialogs of Back and Store may be given that is no file.
struct PickedCase {
    const char* name;
    const char* action;
    // Also tells the test which kind it is dealing with: the pointer is compared with makePipe to
    // know what must still be there afterwards.
    bool (*make)(const QString& at);
    const char* says;
};
void PrintTo(const PickedCase& c, std::ostream* os) {
    *os << c.name;
}

class PickedNonFile : public HostileFilesTest, public ::testing::WithParamInterface<PickedCase> {};

TEST_P(PickedNonFile, IsRefusedWithAMessageAndChangesNothing) {
    const PickedCase& c = GetParam();
    open();
    add("Valve");
    const QByteArray before = folder.read("part.dat");
    const QString picked = stick.path("picked");
    ASSERT_TRUE(c.make(picked));
    platform.fileChoices.push_back(picked);
    QElapsedTimer clock;
    // Opening a pipe normally waits for its other end, which never comes here, so the refusal has
    // to be reached without such a wait.
    clock.start();
    book->dispatch(c.action);
    EXPECT_LT(clock.elapsed(), 2000) << "answered at once";
    // One message means the refusal came before the restore's own question, which would have been
    // a second.
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_TRUE(platform.messages[0].text.contains(QStringLiteral("is %1, not a file").arg(c.says)))
        << platform.messages[0].text.toStdString();
    EXPECT_EQ(platform.messages[0].style, style::kExclamation);
    EXPECT_EQ(platform.messages[0].title, "Tolvern");
    EXPECT_EQ(folder.read("part.dat"), before);
    EXPECT_EQ(pathKind(picked, false), c.make == makePipe ? PathKind::Other : PathKind::Folder);
    EXPECT_EQ(form["Description"], "Valve") << "the book goes on at record 1";
    EXPECT_TRUE(book->isOpen());
}

bool makeFolder(const QString& at) {
    return QDir().mkdir(at);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PickedNonFile,
    ::testing::Values(PickedCase{"RestoreFromAPipe", "Store", makePipe, "a named pipe"},
                      PickedCase{"RestoreFromAFolder", "Store", makeFolder, "a folder"},
                      PickedCase{"BackupToAPipe", "Back", makePipe, "a named pipe"},
                      PickedCase{"BackupToAFolder", "Back", makeFolder, "a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileFilesTest, ADeviceIsNoRestoreSource) {
    open();
    add("Valve");
    const QByteArray before = folder.read("part.dat");
    platform.fileChoices.push_back(QStringLiteral("/dev/zero"));  // would copy without end
    book->dispatch("Store");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_TRUE(platform.messages[0].text.startsWith("/dev/zero is a device, not a file."));
    EXPECT_EQ(folder.read("part.dat"), before);
}

// Data files that cannot be one.
struct NotADataFileCase {
    const char* name;
    bool (*make)(const QString& folder);
    // The message is matched by its start: for a linked folder the text goes on with a path that
    // differs from run to run.
    const char* says;
};
void PrintTo(const NotADataFileCase& c, std::ostream* os) {
    *os << c.name;
}

class NotADataFile : public HostileFilesTest,
                     public ::testing::WithParamInterface<NotADataFileCase> {};

// The book is opened on something it cannot use, worked with while that stands, and then used
// again without a new load() once the name is free. It therefore has to try the file again at a
// later action rather than give up at the first failure.
TEST_P(NotADataFile, TheBookSaysSoOnceAndWorksOnceItIsGone) {
    const NotADataFileCase& c = GetParam();
    ASSERT_TRUE(c.make(folder.dir().path()));
    open();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_TRUE(platform.messages[0].text.startsWith(c.says))
        << platform.messages[0].text.toStdString();
    EXPECT_EQ(platform.messages[0].style, style::kExclamation);
    EXPECT_FALSE(book->isOpen());

    form["Description"] = "Valve";
    // Each key is tried with no file open. One message came from opening and one is Delete's
    // question, so none of the others may repeat the complaint.
    for (const char* key : {"New", "Next", "Last", "First", "Delete"}) book->dispatch(key);
    book->findByKey("Description", "Valve");
    EXPECT_EQ(platform.messages.size(), 2u) << "only Delete's own question more";
    EXPECT_EQ(form["Description"], "Valve") << "nothing shown over the typing";

    const QString at = folder.path("part.dat");
    ASSERT_TRUE(QFile::remove(at) || QDir(at).removeRecursively() ||
                ::unlink(QFile::encodeName(at)) == 0);
    add("Valve");
    EXPECT_EQ(folder.read("part.dat").size(), 2 * kRecordLen);
    EXPECT_EQ(platform.messages.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotADataFile,
    ::testing::Values(
        NotADataFileCase{"Folder", [](const QString& f) { return QDir(f).mkdir("part.dat"); },
                         "part.dat is a folder, not a data file"},
        NotADataFileCase{"Pipe", [](const QString& f) { return makePipe(f + "/part.dat"); },
                         "part.dat is a named pipe, not a data file"},
        NotADataFileCase{"LinkToAFolder",
                         [](const QString& f) {
                             return QDir(f).mkdir("real") && makeLink(f + "/real", f + "/part.dat");
                         },
                         "part.dat (which leads to "},
        NotADataFileCase{
            "LinkInACircle",
            [](const QString& f) { return makeLink(f + "/part.dat", f + "/part.dat"); },
            "part.dat is a symbolic link that leads round in a circle"}),
    [](const auto& info) { return std::string(info.param.name); });

// Journals that cannot be applied: each is moved aside with a message, the
// data file stays as it was, and the book opens and takes new records.
struct ForeignJournalCase {
    const char* name;
    bool (*make)(const QString& journal);
};
void PrintTo(const ForeignJournalCase& c, std::ostream* os) {
    *os << c.name;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// resize sets the length to 50,000,000,000 bytes without writing them; where holes are supported
// they take no room and read as zeros. A file system with a smaller limit makes this return false,
// and the test is then skipped.
bool sparse(const QString& path, const QByteArray& start) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(start) == start.size() &&
           f.resize(50'000'000'000LL);
}

class ForeignJournal : public HostileFilesTest,
                       public ::testing::WithParamInterface<ForeignJournalCase> {};

// The bad journal is in place before the book opens. After the message the test adds a record,
// which must work with the old journal out of the way, then reopens the book to see that the moved
// one is not taken up again.
TEST_P(ForeignJournal, IsMovedAsideWithAMessageAndTheBookOpens) {
    const QByteArray data = partsFile({"Valve", "Pump"});
    folder.write("part.dat", data);
    const QString journal = folder.path(".part.dat.journal");
    if (!GetParam().make(journal)) GTEST_SKIP() << "this file system cannot hold the journal";
    QElapsedTimer clock;
    clock.start();
    open();
    EXPECT_LT(clock.elapsed(), 2000) << "read in bounded pieces, not as a whole";
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text,
              "The unfinished change kept for part.dat could not be used, so it was moved aside "
              "to .part.dat.journal.bad. The book shows the records as the data file holds them.");
    EXPECT_EQ(platform.messages[0].title, "Tolvern");
    EXPECT_EQ(folder.read("part.dat"), data);
    EXPECT_EQ(pathKind(journal, false), PathKind::Missing);
    // The moved thing may be a folder, a pipe or a link, so the check is only that something is
    // there.
    EXPECT_NE(pathKind(journal + ".bad", false), PathKind::Missing);
    EXPECT_EQ(form["Description"], "Valve");

    add("Hose");
    EXPECT_EQ(folder.read("part.dat").size(), data.size() + kRecordLen);
    EXPECT_EQ(pathKind(journal, false), PathKind::Missing);
    book->unload();
    open();
    EXPECT_EQ(platform.messages.size(), 1u) << "said once";
    QFile::remove(journal + ".bad");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ForeignJournal,
    ::testing::Values(
        ForeignJournalCase{"HugeAndSparse", [](const QString& j) { return sparse(j, {}); }},
        ForeignJournalCase{"AnEntryThenFiftyGigabytesOfZeros",
                           [](const QString& j) { return sparse(j, entry(0, recordOf('n'))); }},
        ForeignJournalCase{
            "NotRecordAligned",
            [](const QString& j) { return writeBytes(j, entry(100, recordOf('n'))); }},
        ForeignJournalCase{"LongerThanARecord",
                           [](const QString& j) {
                               // One entry of 27720 bytes at offset 0: aligned, but an entry may
                               // carry one record at most.
                               return writeBytes(j, entry(0, recordOf('n') + recordOf('n')));
                           }},
        ForeignJournalCase{"ShorterThanARecordButMisplaced",
                           [](const QString& j) { return writeBytes(j, entry(13, "abc")); }},
        ForeignJournalCase{"DamagedBeforeItsLastEntry",
                           [](const QString& j) {
                               QByteArray b =
                                   entry(0, recordOf('a')) + entry(kRecordLen, recordOf('b'));
                               // Byte 100 lies in the first entry, with a whole second one behind
                               // it. An interrupted write can only spoil the end, so damage here
                               // means the journal is not to be believed and nothing from it is
                               // applied.
                               b[100] = 'z';
                               return writeBytes(j, b);
                           }},
        ForeignJournalCase{
            "NoJournalAtAll",
            [](const QString& j) { return writeBytes(j, QByteArray(100'000, 'x')); }},
        ForeignJournalCase{"AFolder", [](const QString& j) { return QDir().mkdir(j); }},
        ForeignJournalCase{"APipe", makePipe},
        ForeignJournalCase{"ALinkToAJournalElsewhere",
                           [](const QString& j) {
                               // The linked content is a good entry that would fill record 1 with
                               // n, so it is refused for being a link and nothing else.
                               const QString real = j + "-real";
                               return writeBytes(real, entry(0, recordOf('n'))) &&
                                      makeLink(real, j);
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileFilesTest, AnUnreadableJournalIsMovedAsideToo) {
    test::handOver(folder.dir().path());
    EXPECT_EQ(test::runUnprivileged([&] {
                  folder.write("part.dat", recordOf('o'));
                  const QString journal = folder.path(".part.dat.journal");
                  ASSERT_TRUE(writeBytes(journal, entry(0, recordOf('n'))));
                  // With no permission bits the file cannot be opened by an ordinary user, though
                  // root could; hence the unprivileged run. Renaming needs rights on the folder,
                  // not on the file, so it can still be moved aside.
                  QFile::setPermissions(journal, {});
                  open();
                  ASSERT_EQ(platform.messages.size(), 1u);
                  EXPECT_TRUE(platform.messages[0].text.contains(".part.dat.journal.bad"));
                  EXPECT_EQ(folder.read("part.dat"), recordOf('o'));
                  EXPECT_FALSE(folder.exists(".part.dat.journal"));
              }),
              0);
}

// The list has a journal of its own, dealt with inside loadListFile with no book or message
// involved. The append afterwards must start after Valve's line end and bring in nothing from the
// file moved aside.
TEST(ForeignListJournal, IsMovedAsideAndTheListLoadsAndTakesLines) {
    test::TempFolder folder;
    FileSystem& fs = PosixFileSystem::instance();
    folder.write("parts.lst", "Valve\r\n");
    folder.write(".parts.lst.journal", QByteArray(100'000, 'x'));
    EXPECT_EQ(loadListFile(fs, folder.path("parts.lst")), QStringList{"Valve"});
    EXPECT_FALSE(folder.exists(".parts.lst.journal"));
    EXPECT_EQ(folder.read(".parts.lst.journal.bad").size(), 100'000);
    appendListLines(fs, folder.path("parts.lst"), {"Pump"});
    EXPECT_EQ(folder.read("parts.lst"), "Valve\r\nPump\r\n");
}

// The rules the book tests rest on, checked at the file system itself: open and copy turn away
// what is not a regular file, and a file made new takes a link's place rather than following it.
TEST(PosixFiles, OnlyRegularFilesOpenAndCopyAndNewNamesFollowNoLink) {
    test::TempFolder folder;
    FileSystem& fs = PosixFileSystem::instance();
    ASSERT_TRUE(makePipe(folder.path("pipe")));
    ASSERT_TRUE(folder.dir().mkdir("sub"));
    QElapsedTimer clock;
    clock.start();
    for (const char* name : {"pipe", "sub"}) {
        for (const OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite, OpenMode::Append}) {
            try {
                fs.open(folder.path(name), mode);
                ADD_FAILURE() << name << " opened";
            } catch (const FileError& e) {
                EXPECT_EQ(e.kind(), FileErrorKind::Io) << name;
            }
        }
        EXPECT_THROW(fs.copy(folder.path(name), folder.path("copy")), FileError) << name;
    }
    EXPECT_THROW(fs.copy("/dev/zero", folder.path("copy")), FileError);
    EXPECT_LT(clock.elapsed(), 1000) << "nothing waited for the other end of the pipe";
    EXPECT_FALSE(folder.exists("copy"));

    // Made new under a name where a link stands: the link goes, its target stays.
    folder.write("target", "precious");
    folder.write("source", "new");
    for (const char* name : {"made", "copied"}) {
        ASSERT_TRUE(makeLink(folder.path("target"), folder.path(name)));
        if (QString(name) == "made")
            fs.open(folder.path(name), OpenMode::Create)->append("new", 3);
        else
            fs.copy(folder.path("source"), folder.path(name));
        EXPECT_EQ(folder.read("target"), "precious") << name;
        EXPECT_EQ(folder.read(name), "new") << name;
        EXPECT_EQ(pathKind(folder.path(name), false), PathKind::File) << name;
    }
}

// The journal reader on its own: what it makes of each kind of content, and
// that it never reads more than one entry at once.
class MeasuredFile : public File {
  public:
    explicit MeasuredFile(const QByteArray& bytes) : bytes_(bytes) {}
    qint64 readAt(qint64 offset, char* buffer, qint64 n) override {
        // Notes the size asked for, not the size returned, so a reader that asks for far more than
        // an entry is caught even when the file is short.
        largestRead = std::max(largestRead, n);
        // Past the end the difference is negative and becomes 0: with 5 bytes, a read at offset 10
        // gives -5, then 0.
        const qint64 got = std::clamp<qint64>(bytes_.size() - offset, 0, n);
        std::memcpy(buffer, bytes_.constData() + offset, size_t(got));
        return got;
    }
    void writeAt(qint64, const char*, qint64) override {}
    void append(const char*, qint64) override {}
    qint64 size() override { return bytes_.size(); }
    void sync() override {}
    qint64 largestRead = 0;

  private:
    QByteArray bytes_;
};

TEST(JournalScan, JudgesEachKindOfContentReadingOneEntryAtATime) {
    const QByteArray a = entry(0, recordOf('a'));
    const QByteArray b = entry(kRecordLen, recordOf('b'));
    QByteArray many;
    for (int i = 0; i < 50; ++i)
        many += entry(qint64(i) * kRecordLen, recordOf(char('a' + i % 26)));
    QByteArray flippedLast = a + b;
    flippedLast[a.size() + 30] = 'z';
    // The tail decides between torn and foreign: 4096 zeros after a good entry could be one lost
    // write, while 20000 are more than the 13884 bytes the largest entry takes. Records need
    // aligned offsets; Appends take any offset but no entry that is empty or longer than a record.
    const struct {
        const char* name;
        JournalKind kind;
        QByteArray bytes;
        JournalState state;
        int entries;
    } cases[] = {
        {"empty", JournalKind::Records, {}, JournalState::Whole, 0},
        {"fifty records", JournalKind::Records, many, JournalState::Whole, 50},
        {"last entry cut", JournalKind::Records, a + b.left(9000), JournalState::TornTail, 1},
        {"last header cut", JournalKind::Records, a + b.left(10), JournalState::TornTail, 1},
        {"last entry damaged", JournalKind::Records, flippedLast, JournalState::TornTail, 1},
        {"zeros where a power cut lost a page", JournalKind::Records, a + QByteArray(4096, '\0'),
         JournalState::TornTail, 1},
        {"more zeros than one entry", JournalKind::Records, a + QByteArray(20000, '\0'),
         JournalState::Foreign, 1},
        {"misaligned record", JournalKind::Records, entry(7, recordOf('a')), JournalState::Foreign,
         0},
        {"list lines anywhere", JournalKind::Appends, entry(7, "Valve\r\n"), JournalState::Whole,
         1},
        {"list lines longer than a record", JournalKind::Appends,
         entry(0, QByteArray(kRecordLen + 1, 'x')), JournalState::Foreign, 0},
        {"an empty entry", JournalKind::Appends, entry(0, {}), JournalState::Foreign, 0},
        {"a few bytes of something else", JournalKind::Records, "hello", JournalState::Foreign, 0},
    };
    for (const auto& c : cases) {
        MeasuredFile file(c.bytes);
        int seen = 0;
        // The callback runs for good entries before the verdict is known: one entry followed by
        // 20000 zeros is seen once and still judged foreign. Whoever applies entries needs the
        // verdict of a full scan first.
        EXPECT_EQ(scanJournal(file, c.kind, [&](const JournalEntry&) { ++seen; }), c.state)
            << c.name;
        EXPECT_EQ(seen, c.entries) << c.name;
        // A whole entry of 13860 record bytes and 24 more is the largest read allowed, even with
        // fifty entries in the file.
        EXPECT_LE(file.largestRead, kRecordLen + 24) << c.name;
    }
}

}  // namespace
}  // namespace tolvern
