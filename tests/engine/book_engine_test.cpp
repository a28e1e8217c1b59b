// The engine through the Parts book, with a map for a window and a scripted
// platform: files compared byte for byte.
#include <gtest/gtest.h>

#include "books/book_table.h"
#include "books/parts_book.h"
#include "store/data_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// Runs a parts book the way a user would: a test puts text into the form's fields, dispatches a
// button key, and then looks at the record file, the recorded messages and the focus. The helpers
// that read records back go to the disk and not to the book, so they show what was really written.
// Records that a book should find must be in the folder before it is opened, because loading
// brings them into the form. The first test runs over the whole book table with a form that counts
// reads, and the interrupted delete repeats one operation with a failure placed at a different
// file call each time.
class EngineTest : public ::testing::Test {
  protected:
    EngineTest() : form(partsDefinition()) {}

    // The book works on the fixture's own form and platform, so a test sees through them what the
    // book shows, and can queue answers before it presses a button.
    std::unique_ptr<PartsBook> open(FileSystem& fs) {
        auto book = std::make_unique<PartsBook>(form, platform, fs, folder.dir());
        book->load();
        return book;
    }
    std::unique_ptr<PartsBook> open() { return open(PosixFileSystem::instance()); }

    // Types a record into the form and presses New.
    void add(PartsBook& book, const QString& number, const QString& description) {
        // Just these two fields are set; the others keep what the form holds. A test can therefore
        // fill Dealer first and have it saved with the same New.
        form["Partnum"] = number;
        form["Description"] = description;
        book.dispatch("New");
    }

    // Records are numbered from 1. A separate DataFile opens the file for this one read, so an
    // edit still waiting in the form does not show here.
    BookRecord stored(int n) {
        DataFile f(PosixFileSystem::instance(), folder.path("part.dat"));
        BookRecord r;
        f.read(n, r);
        return r;
    }
    // Whole records only: the division drops a partial one at the end. An empty file gives 0,
    // although a book opened on it counts 1.
    int fileRecords() { return int(folder.read("part.dat").size() / kRecordLen); }
    // The empty record that New leaves at the end appears as a last "", so one added part gives
    // two entries.
    QStringList storedDescriptions() {
        QStringList out;
        for (int i = 1; i <= fileRecords(); ++i) out << stored(i).text("Description").trimmed();
        return out;
    }

    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form;
};

// A window that counts how often each field's text and caption are asked for.
class CountingForm : public test::MapForm {
  public:
    using MapForm::MapForm;
    QString fieldText(MemberName field) const override {
        ++reads[memberName(field)];
        return MapForm::fieldText(field);
    }
    QString labelCaption(MemberName field) const override {
        ++captionReads[memberName(field)];
        return MapForm::labelCaption(field);
    }
    // The fields asked for more than once since the last clear.
    QStringList readTwice() const {
        QStringList out;
        for (auto it = reads.cbegin(); it != reads.cend(); ++it)
            if (it.value() > 1) out << it.key() + QStringLiteral(" text");
        for (auto it = captionReads.cbegin(); it != captionReads.cend(); ++it)
            if (it.value() > 1) out << it.key() + QStringLiteral(" caption");
        return out;
    }
    void clear() {
        reads.clear();
        captionReads.clear();
    }
    // Mutable because the two overrides that count are const. Writing to the form's fields map
    // directly does not pass through them and is not counted.
    mutable QHash<QString, int> reads, captionReads;
};

// New reads what was typed once: its checks, the record, its list lines
// are made of that one reading; so is a print-out.
TEST(RecordDraftTest, NewAndAPrintOutReadTheFormOnce) {
    for (const BookKind& kind : bookTable()) {
        const BookDefinition& def = kind.definition();
        SCOPED_TRACE(def.caption.toStdString());
        test::TempFolder folder;
        test::ScriptedPlatform platform;
        CountingForm form(def);
        const auto book = kind.make(form, platform, PosixFileSystem::instance(), folder.dir());
        book->load();
        int n = 0;
        // A different number goes into each field, so that New has a filled record to save. Should
        // a book's checks refuse such a value, the assertion on messages stops the test.
        for (const FieldDef& f : def.fields)
            form.fields[memberName(f.member)] = QString::number(++n);
        // Drops the reads made while loading, so that the counts below belong to New alone.
        form.clear();
        book->dispatch("New");
        ASSERT_TRUE(platform.messages.empty()) << platform.messageTexts().join(", ").toStdString();
        EXPECT_EQ(book->recordCount(), 2) << "New wrote the record";
        EXPECT_TRUE(form.readTwice().isEmpty()) << form.readTwice().join(", ").toStdString();
        // Without this the check above would also pass if nothing had been read through the
        // counted calls.
        EXPECT_FALSE(form.reads.isEmpty()) << "New read the form";

        // New left the book on the empty record 2. First goes back to the filled one, and the
        // counts are cleared after it because moving may read the form too.
        book->dispatch("First");
        form.clear();
        const PrintDocument doc = book->printOut();
        EXPECT_TRUE(form.readTwice().isEmpty()) << form.readTwice().join(", ").toStdString();
        EXPECT_FALSE(form.reads.isEmpty()) << "the print-out read the form";
    }
}

TEST_F(EngineTest, NewEmptyBookOpensOnOneEmptyRecord) {
    auto book = open();
    EXPECT_EQ(book->recordCount(), 1);
    EXPECT_EQ(book->currentRecord(), 1);
    EXPECT_EQ(form["Partnum"], "");
    // The one record counted here exists only in the book: opening writes nothing, and the file
    // stays at 0 bytes.
    EXPECT_EQ(folder.read("part.dat").size(), 0);
}

TEST_F(EngineTest, NewWritesTheRecordAndAnEmptyOneAfterIt) {
    auto book = open();
    form["Dealer"] = "Grainger";
    add(*book, "P-1", "Valve");
    ASSERT_EQ(fileRecords(), 2);
    const BookRecord first = stored(1);
    // text() gives the member at its full width with its padding: 3 characters and 47 spaces make
    // the 50 of Partnum.
    EXPECT_EQ(first.text("Partnum"), "P-1" + QString(47, u' '));
    EXPECT_EQ(first.text("Description"), "Valve" + QString(45, u' '));
    EXPECT_EQ(first.text("Dealer"), "Grainger" + QString(42, u' '));
    // Outside the Parts block a fresh window writes zero bytes.
    EXPECT_EQ(QByteArray(first.data() + 2610, kRecordLen - 2610),
              QByteArray(kRecordLen - 2610, '\0'));
    const BookRecord second = stored(2);
    EXPECT_EQ(second.text("Partnum"), QString(50, u' '));
    EXPECT_EQ(book->currentRecord(), 2);
    EXPECT_EQ(book->recordCount(), 2);
    EXPECT_EQ(form["Partnum"], "");
    EXPECT_EQ(form.focused, "Partnum");
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(EngineTest, NewOnARecordAlreadySavedUnderItsKeyIsRefused) {
    auto book = open();
    add(*book, "P-1", "Valve");
    // Brings record 1 back into the form, so the New that follows offers a part number the file
    // already holds.
    book->dispatch("First");
    book->dispatch("New");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0],
              (test::ShownMessage{"P-1  This Part Number already exists!\r\n", 0, "Tolvern"}));
    EXPECT_EQ(fileRecords(), 2) << "nothing written";
}

TEST_F(EngineTest, ListEndsOnlyShowTheirMessageEachTime) {
    auto book = open();
    add(*book, "P-1", "Valve");
    form["Description"] = "edited, not saved";
    // After the add the book stands on the empty record 2, the last one, so both Next calls stay
    // there. First then drops the edit and goes to record 1, where both Prev calls stay.
    book->dispatch("Next");
    book->dispatch("Next");
    book->dispatch("First");
    book->dispatch("Prev");
    book->dispatch("Prev");
    const test::ShownMessage end{"The End Of The List\r\n", 4144, "Tolvern Version 2.0"};
    const test::ShownMessage begin{"The Beginning Of The List\r\n", 4144, "Tolvern Version 2.0"};
    EXPECT_EQ(platform.messages, (std::vector<test::ShownMessage>{end, end, begin, begin}));
    EXPECT_EQ(storedDescriptions(), (QStringList{"Valve", ""})) << "the list ends saved nothing";
}

TEST_F(EngineTest, PrevAndNextSaveEditsFirstAndLastDiscardThem) {
    auto book = open();
    add(*book, "P-1", "Valve");
    add(*book, "P-2", "Pump");
    book->dispatch("First");
    form["Description"] = "Valve kept";
    book->dispatch("Next");
    EXPECT_EQ(form["Description"], "Pump");
    form["Description"] = "Pump kept";
    book->dispatch("Prev");
    EXPECT_EQ(storedDescriptions(), (QStringList{"Valve kept", "Pump kept", ""}));

    // Typed on record 1, where Prev ended. Last must leave without saving it, unlike the Next and
    // Prev above.
    form["Description"] = "lost";
    book->dispatch("Last");
    EXPECT_EQ(book->currentRecord(), 3);
    form["Description"] = "lost too";
    book->dispatch("First");
    EXPECT_EQ(form["Description"], "Valve kept");
    EXPECT_EQ(storedDescriptions(), (QStringList{"Valve kept", "Pump kept", ""}));
}

TEST_F(EngineTest, DeletingTheOnlyRecordLeavesAnEmptyBook) {
    auto book = open();
    // No answer is queued, and the delete goes ahead. A test that wants it declined queues
    // Button::No first.
    book->dispatch("Delete");
    EXPECT_EQ(platform.messages.at(0), (test::ShownMessage{"Delete this Record?", 4, "Tolvern"}));
    EXPECT_EQ(folder.read("part.dat").size(), 0);
    EXPECT_EQ(book->recordCount(), 1);
    EXPECT_EQ(book->currentRecord(), 1);
    EXPECT_FALSE(folder.exists("part.tmp"));
    EXPECT_EQ(form.focused, "Partnum");
}

TEST_F(EngineTest, DeletingRecordThreeOfTenKeepsTheOthersInOrder) {
    {
        // The inner block closes this DataFile before the book opens the same file. No empty
        // record is added, so the book starts with exactly ten.
        DataFile f(PosixFileSystem::instance(), folder.path("part.dat"));
        for (int i = 1; i <= 10; ++i) {
            BookRecord r;
            r.store("Description", QStringLiteral("part %1").arg(i));
            r.store("Tet1",
                    QStringLiteral("foreign %1").arg(i));  // another book's bytes ride along
            f.write(i, r);
        }
    }
    auto book = open();
    book->dispatch("First");
    book->dispatch("Next");
    book->dispatch("Next");
    ASSERT_EQ(form["Description"], "part 3");
    platform.messages.clear();
    book->dispatch("Delete");
    EXPECT_EQ(book->recordCount(), 9);
    // The position stays at 3, which is now the former record 4.
    EXPECT_EQ(book->currentRecord(), 3);
    EXPECT_EQ(form["Description"], "part 4");
    EXPECT_EQ(storedDescriptions(), (QStringList{"part 1", "part 2", "part 4", "part 5", "part 6",
                                                 "part 7", "part 8", "part 9", "part 10"}));
    // Tet1 is not one of the fields the form shows for this check; it proves that the whole record
    // moved up, not just its description.
    EXPECT_EQ(stored(3).text("Tet1").trimmed(), "foreign 4");
}

// A file of odd length: Delete keeps each other record as reading gives it
// (a short last record zero-padded), and nothing past the record count.
TEST_F(EngineTest, DeleteOnAFileOfOddLengthKeepsWhatReadingGives) {
    // The lengths show how a half record is counted: 1.5 records count as 2, but 2.5 also count as
    // 2. In the third case the trailing half is therefore dropped, and deleting one of the two
    // leaves one. With 100 bytes after three records the count is 3, and two are left.
    const struct {
        qint64 length;
        int deleted;
        qint64 keptLength;
    } cases[] = {{kRecordLen + kRecordLen / 2, 1, kRecordLen},
                 {kRecordLen + kRecordLen / 2, 2, kRecordLen},
                 {2 * kRecordLen + kRecordLen / 2, 1, kRecordLen},
                 {3 * kRecordLen + 100, 2, 2 * kRecordLen}};
    for (const auto& c : cases) {
        test::TempFolder run;
        QByteArray bytes;
        // The letter changes every 97 bytes: 0 to 96 are A, 97 to 193 are B. No byte is zero, so
        // padding can be told from data.
        for (qint64 i = 0; i < c.length; ++i) bytes += char('A' + (i / 97) % 26);
        run.write("part.dat", bytes);
        auto book =
            std::make_unique<PartsBook>(form, platform, PosixFileSystem::instance(), run.dir());
        book->load();
        for (int n = 1; n < c.deleted; ++n) book->dispatch("Next");  // saves the records it leaves
        ASSERT_EQ(book->currentRecord(), c.deleted);
        // Read again because the Next calls may have rewritten records; the delete is measured
        // against the file as it stands just before it.
        bytes = run.read("part.dat");
        QByteArray expected;
        for (qint64 n = 1; n <= recordCountFromLength(c.length); ++n) {
            if (n == c.deleted) continue;
            // mid() returns fewer bytes for a short last record, and leftJustified() fills it with
            // zeros to full length.
            expected += bytes.mid((n - 1) * kRecordLen, kRecordLen).leftJustified(kRecordLen, '\0');
        }
        ASSERT_EQ(expected.size(), c.keptLength);
        book->dispatch("Delete");
        EXPECT_EQ(run.read("part.dat"), expected) << c.length << " " << c.deleted;
    }
}

TEST_F(EngineTest, AnsweringNoChangesNothingButTheFocus) {
    auto book = open();
    add(*book, "P-1", "Valve");
    const QByteArray before = folder.read("part.dat");
    // New already put the focus on Partnum. Clearing it makes the last check show that the
    // declined Delete set it again.
    form.focused.clear();
    platform.buttons.push_back(Button::No);
    book->dispatch("Delete");
    EXPECT_EQ(folder.read("part.dat"), before);
    EXPECT_EQ(form.focused, "Partnum");
}

TEST_F(EngineTest, ALeftoverTemporaryFileIsReplaced) {
    auto book = open();
    add(*book, "P-1", "Valve");
    folder.write("part.tmp", QByteArray(5, 'z'));
    // The book stands on the empty record 2, so that is the one removed and the P-1 record stays.
    book->dispatch("Delete");
    EXPECT_FALSE(folder.exists("part.tmp"));
    EXPECT_EQ(fileRecords(), 1);
}

TEST_F(EngineTest, DeletingTheLastOfSeveralComesBackToTheEnd) {
    auto book = open();
    add(*book, "P-1", "Valve");
    add(*book, "P-2", "Pump");
    book->dispatch("Last");  // the empty record 3
    book->dispatch("Delete");
    EXPECT_EQ(book->recordCount(), 2);
    EXPECT_EQ(book->currentRecord(), 2);
    platform.messages.clear();
    book->dispatch("Next");
    EXPECT_EQ(platform.messageTexts(), QStringList{"The End Of The List\r\n"});
    EXPECT_EQ(fileRecords(), 2);
}

TEST_F(EngineTest, ForeignMemberBytesSurviveASave) {
    {
        DataFile f(PosixFileSystem::instance(), folder.path("part.dat"));
        BookRecord r;
        r.store("Description", "Valve");
        std::memset(r.data() + 2610, 0x9D, 100);  // undefined in the code page
        r.store("rec11", "R-7");
        f.write(1, r);
        // A second record gives Next somewhere to go. At the end of the list it would only show a
        // message and save nothing.
        f.write(2, BookRecord());
    }
    const BookRecord before = stored(1);
    auto book = open();
    ASSERT_EQ(form["Description"], "Valve");
    form["Dealer"] = "new supplier";
    book->dispatch("Next");
    const BookRecord after = stored(1);
    EXPECT_EQ(QByteArray(after.data() + 2610, kRecordLen - 2610),
              QByteArray(before.data() + 2610, kRecordLen - 2610));
    EXPECT_EQ(after.text("Dealer").trimmed(), "new supplier");
}

TEST_F(EngineTest, UnknownKeysDoNothing) {
    auto book = open();
    // Keys match by exact case: "new" and "NEW" are not "New".
    for (const char* key : {"new", "Search", "NEW", ""}) book->dispatch(key);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(platform.inputPrompts.empty()) << "\"Search\" is not the Parts book's key";
}

// Delete fails at each of its file steps in turn: the book never loses a record.
TEST_F(EngineTest, DeleteInterruptedAtAnyStepKeepsEveryRecord) {
    test::FaultyFileSystem probe;
    {
        auto book = open(probe);
        add(*book, "P-1", "Valve");
        add(*book, "P-2", "Pump");
        add(*book, "P-3", "Hose");
        book->dispatch("First");
        // Sets the count back to zero, so that opening, adding and moving are left out of the
        // number of steps.
        probe.reset();
        book->dispatch("Delete");
    }
    // Taken after the block has destroyed the book, so file calls made while closing are counted
    // as well.
    const int steps = probe.calls();
    // Guards the loop below, which would pass without testing anything if no calls had been
    // counted.
    ASSERT_GT(steps, 5);

    for (int failing = 1; failing <= steps; ++failing) {
        for (bool crash : {false, true}) {
            test::TempFolder run;
            {
                auto book = std::make_unique<PartsBook>(form, platform, PosixFileSystem::instance(),
                                                        run.dir());
                book->load();
                add(*book, "P-1", "Valve");
                add(*book, "P-2", "Pump");
                add(*book, "P-3", "Hose");
            }
            const QByteArray before = run.read("part.dat");
            test::FaultyFileSystem faulty;
            auto book = std::make_unique<PartsBook>(form, platform, faulty, run.dir());
            book->load();
            book->dispatch("First");
            // Loading and First have already used up some calls, so the failing step is counted
            // from there: after 12 calls, step 1 is call 13.
            faulty.failAt(faulty.calls() + failing, FileErrorKind::Io, crash);
            book->dispatch("Delete");
            // The book is destroyed before the file is read, so that whatever it does on closing
            // is part of the result.
            book.reset();
            const QByteArray after = run.read("part.dat");
            // Either the delete happened whole, or the file is as it was.
            const bool untouched = after == before;
            // First stands on record 1, so a finished delete is the old file without its first
            // kRecordLen bytes.
            const bool deleted = after == before.mid(kRecordLen);
            EXPECT_TRUE(untouched || deleted) << "step " << failing << (crash ? " (crash)" : "")
                                              << ": " << after.size() << " bytes";
        }
    }
}

TEST_F(EngineTest, AMultiLineTextShownAndSavedUnchangedKeepsItsBytes) {
    // Spaces at the start of a note, a lone LF, a lone CR: what the record
    // holds goes back as it was when nobody changed the field.
    BookRecord r;
    for (const FieldDef& f : partsDefinition().fields) r.store(f.member, {});
    r.store("Partnum", "P-1");
    r.store("Description", "Valve");
    r.store("Notes", "  indented\nnext\rlast");
    r.store("locate", "   ");
    const QByteArray bytes(r.data(), kRecordLen);
    // Two equal records let Next save the first and Prev save the second, so both must come back
    // byte for byte.
    folder.write("part.dat", bytes + bytes);
    auto book = open();
    // The form's text already differs from the stored bytes, so writing it back as shown would
    // lose the two spaces. A save has to notice that the field was not changed.
    EXPECT_EQ(form["Notes"], "indented\nnext\rlast") << "shown without the spaces";
    book->dispatch("Next");
    book->dispatch("Prev");
    EXPECT_EQ(folder.read("part.dat"), bytes + bytes);

    // A changed note is stored as it now reads.
    form["Notes"] = "changed";
    book->dispatch("Next");
    EXPECT_EQ(stored(1).text("Notes").trimmed(), "changed");
}

TEST_F(EngineTest, FieldsNobodyChangedKeepTheirBytesWhenPagedOver) {
    // What an earlier program may have left in one-line members: spaces at
    // the start, NUL padding, a byte the code page leaves undefined.
    BookRecord r;
    for (const FieldDef& f : partsDefinition().fields) r.store(f.member, {});
    r.store("Partnum", "  P-1");
    const MemberInfo& description = member("Description");
    // Zeros fill the member and the five letters go in without a terminator, leaving NULs where a
    // save would put spaces.
    std::memset(r.data() + description.offset, 0, size_t(description.width));
    std::memcpy(r.data() + description.offset, "Valve", 5);
    const MemberInfo& dealer = member("Dealer");
    r.data()[dealer.offset] = char(0x9D);
    const QByteArray bytes(r.data(), kRecordLen);
    folder.write("part.dat", bytes + bytes);
    auto book = open();
    EXPECT_EQ(form["Partnum"], "P-1") << "shown without the spaces";
    // Each record is left, and so saved, twice; a second pass would catch a change that the first
    // one prepared.
    for (const char* key : {"Next", "Prev", "Next", "Prev"}) book->dispatch(key);
    EXPECT_EQ(folder.read("part.dat"), bytes + bytes);

    // A changed field is stored as it now reads; the others keep their bytes.
    form["Description"] = "Pump";
    book->dispatch("Next");
    const BookRecord after = stored(1);
    EXPECT_EQ(after.text("Description").trimmed(), "Pump");
    EXPECT_EQ(QByteArray(after.data() + member("Partnum").offset, 5), "  P-1");
    EXPECT_EQ(after.data()[dealer.offset], char(0x9D));
}

TEST_F(EngineTest, AMultiLineTextLongerThanItsMemberIsNeverCut) {
    auto book = open();
    add(*book, "P-1", "Valve");
    add(*book, "P-2", "Pump");
    book->dispatch("First");
    const QByteArray before = folder.read("part.dat");
    // One character more than the 1000 the member holds, the smallest length that has to be
    // refused.
    form["Notes"] = QString(1001, u'n');
    book->dispatch("Next");
    EXPECT_EQ(platform.messageTexts(),
              QStringList{"The record was not saved: Notes holds 1001 characters, a line break "
                          "counting two, and the record keeps 1000. Shorten it and save again."});
    EXPECT_EQ(book->currentRecord(), 1) << "nothing moves";
    EXPECT_EQ(form["Notes"], QString(1001, u'n')) << "what was typed stays";
    EXPECT_EQ(form.focused, "Notes");

    // Last discards the overlong note instead of saving it, which is the way off a record that
    // Next refuses to leave.
    book->dispatch("Last");
    form["Description"] = "Hose";
    form["locate"] = QString(1001, u'l');
    book->dispatch("New");
    EXPECT_EQ(platform.messages.size(), 2u);
    EXPECT_TRUE(
        platform.messages.back().text.startsWith("The record was not saved: Location On "
                                                 "Machine holds 1001 characters"));
    EXPECT_EQ(folder.read("part.dat"), before) << "no record, no empty record";
    EXPECT_FALSE(folder.read("parts.lst").contains("Hose")) << "no list line";
}

}  // namespace
}  // namespace tolvern
