// The Machine Records book's own rules: its checks, the two list files with
// summary block B, the date stamp, Last, the record-number look-ups and its
// print-out.
#include "books/machine_records_book.h"

#include <gtest/gtest.h>

#include <QHash>

#include "platform/print_layout.h"
#include "store/data_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tolvern {
namespace {

using test::ShownMessage;

// The line of 55 underscores that stands above and below the Work Done text in block B.
const QByteArray kRule(55, '_');

// A printed line: each text starts at its 1-based column.
QString at(std::initializer_list<std::pair<int, QString>> parts) {
    QString line;
    // The line is padded to column - 1 and the text is added behind it, so {{2, "Department:"},
    // {50, "Machine Name:"}} gives one blank, the first label, blanks up to column 49 and then the
    // second label. Padding does not cut: a text that runs past the next column pushes the next
    // text to the right. List the parts from left to right.
    for (const auto& [column, text] : parts) line = line.leftJustified(column - 1) + text;
    return line;
}

// A text of n characters that shows where each piece was cut.
QString lettered(int n) {
    QString s;
    // The letter changes after 40 characters, the length of one piece: lettered(85) is 40 times a,
    // 40 times b and 5 times c. A piece cut one place too early or too late would therefore show
    // two letters.
    for (int i = 0; i < n; ++i) s += QChar(u'a' + (i / 40) % 26);
    return s;
}

// Runs a real book on a map in place of the window, with scripted answers and a temporary folder.
// The book is declared last, so it is destroyed before the form, platform and folder it was built
// with.
class MachineRecordsTest : public ::testing::Test {
  protected:
    MachineRecordsTest() : form(machineRecordsDefinition()) { open(fs); }

    // Puts a new book in place of the current one over the same folder, so a test can write
    // records first and then reopen them through another file system. The old book is gone before
    // the new one loads.
    void open(FileSystem& with) {
        book = std::make_unique<MachineRecordsBook>(form, platform, with, folder.dir());
        book->load();
    }
    // Sets the record number and leaves the other boxes as the test filled them. A New that
    // succeeds also opens an empty record behind the saved one, so after one add on a fresh book
    // the count is 2 and the current record is 2.
    void add(const QString& number) {
        form["rec11"] = number;
        book->dispatch("New");
    }
    // Reads record n, counted from 1, with a separate DataFile, so the test sees what reached the
    // disk and not what the book holds in memory. The texts come back padded with blanks to the
    // field's width.
    BookRecord stored(int n) {
        DataFile f(fs, folder.path("record.dat"));
        BookRecord r;
        f.read(n, r);
        return r;
    }
    // Fills the boxes except rec10 and rec11, which the tests set themselves. The date begins with
    // a blank, just as stampDate writes it.
    void fillJob() {
        form["rec1"] = "Press Shop";
        form["rec2"] = "Lathe 4";
        form["rec3"] = "B. Ortiz";
        form["rec4"] = " Mar 5 2027";
        form["rec5"] = "8:00";
        form["rec6"] = "9:30";
        form["rec7"] = "1.5 h";
        form["rec8"] = "Spindle noise";
        form["rec9"] = "New bearing";
    }
    // Block B for the job above with the given Work Done lines.
    static QByteArray blockB(const QList<QByteArray>& workDone) {
        // The rule follows "Work Done:" on the same line. The date line has three blanks after its
        // colon: two from the label and one from the date itself. Problem Analysis and Solution
        // have no line here, although fillJob fills them.
        QByteArray b =
            "Department:  Press Shop\r\n"
            "Machine Name:  Lathe 4\r\n"
            "Enter Date :   Mar 5 2027\r\n"
            "Repaired By:  B. Ortiz\r\n"
            "Time Started:  8:00\r\n"
            "Time Finished:  9:30\r\n"
            "Total Down Time:  1.5 h\r\n"
            "Work Done:" +
            kRule + "\r\n";
        // An empty piece still adds its line end, so it appears as a blank line above the closing
        // rule.
        for (const QByteArray& line : workDone) b += line + "\r\n";
        return b + kRule + "\r\n\r\n";
    }
    static std::vector<ShownMessage> one(const QString& text) { return {{text, 0, "Tolvern"}}; }

    FileSystem& fs = PosixFileSystem::instance();
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form;
    std::unique_ptr<MachineRecordsBook> book;
};

// Both refusals must show exactly one message and leave the data file and both lists byte for byte
// as they were. The number is compared without regard to case, and the message shows it in
// capitals: typing a7 is answered with A7.
TEST_F(MachineRecordsTest, ChecksRefuseWithTheirMessagesAndWriteNothing) {
    add("A7");
    const struct {
        const char* name;
        const char* number;
        const char* message;
    } cases[] = {
        {"empty number", "", "Must enter a Record Number!\r\n"},
        {"same number in other case", "a7",
         "A7  Already In Use! You must choose another Record Number.\r\n"},
    };
    for (const auto& c : cases) {
        platform.messages.clear();
        // Taken again in each round, just before the attempt, so a difference can come only from
        // that one New.
        const QByteArray data = folder.read("record.dat");
        const QByteArray summary = folder.read("rec.lst");
        add(c.number);
        EXPECT_EQ(platform.messages, one(c.message)) << c.name;
        EXPECT_EQ(folder.read("record.dat"), data) << c.name;
        EXPECT_EQ(folder.read("record.lst"), QByteArray("A7\r\n")) << c.name;
        EXPECT_EQ(folder.read("rec.lst"), summary) << c.name;
    }

    // The shown record takes part in the check.
    platform.messages.clear();
    book->dispatch("First");
    // Record 1 is on screen with its own number A7, and New finds that number in this same record
    // and refuses.
    book->dispatch("New");
    EXPECT_EQ(platform.messages,
              one("A7  Already In Use! You must choose another Record Number.\r\n"));
}

// The checks take the typed number as it stands: " A7" is not "A7", and three blanks are not an
// empty number. The key list keeps the blanks too.
TEST_F(MachineRecordsTest, NumbersWithBlanksPass) {
    add("A7");
    add(" A7");
    add("   ");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(folder.read("record.lst"), QByteArray("A7\r\n A7\r\n   \r\n"));
    // The field is 20 characters wide, so a number of three blanks can't be told from an empty one
    // once it is stored, and the box shows it as empty.
    EXPECT_EQ(stored(3).text("rec11"), QString(20, u' '));
    book->dispatch("Last");
    EXPECT_EQ(book->currentRecord(), 3);
    EXPECT_EQ(form["rec11"], "");

    // Found without the blank, not with it.
    book->findByKey("rec11", "a7 ");
    // The blank typed after a7 is kept in the key and in the message, which is why three blanks
    // stand before NOT FOUND.
    EXPECT_EQ(platform.messages, one("A7   NOT FOUND\r\n"));
    book->findByKey("rec11", "a7");
    EXPECT_EQ(book->currentRecord(), 1);
}

struct WorkDoneCase {
    const char* name;
    QString text;
    // The lengths must add up to the length of the text, which the test asserts before it compares
    // the files.
    QList<int> pieces;  // the lengths of the piece lines, in order
};

// Work Done is cut into pieces of 40, and a last piece follows even when nothing is left for it: n
// characters give n / 40 + 1 pieces. So 40 gives 40 and 0, 41 gives 40 and 1, and 500 gives twelve
// of 40 and one of 20. Typed line breaks count as characters and don't start a new piece: 7 + 2 +
// 9 is one piece of 18, which shows as two lines in the file.
TEST_F(MachineRecordsTest, NewWritesTheKeyAndBlockB) {
    const WorkDoneCase cases[] = {
        {"empty", {}, {0}},
        {"40", lettered(40), {40, 0}},
        {"41", lettered(41), {40, 1}},
        {"80", lettered(80), {40, 40, 0}},
        {"500", lettered(500), {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 20}},
        {"typed line breaks", "Greased\r\nRealigned", {18}},
    };
    // Both lists grow with each New, so the expected contents are gathered over the rounds and
    // compared whole. This also shows that earlier blocks stay untouched.
    QByteArray keys, summary;
    int n = 0;
    for (const WorkDoneCase& c : cases) {
        // Needed in each round, because New leaves an empty record in the boxes.
        fillJob();
        form["rec10"] = c.text;
        const QString number = QStringLiteral("R%1").arg(++n);
        add(number);
        ASSERT_TRUE(platform.messages.empty()) << c.name;

        QList<QByteArray> lines;
        qsizetype from = 0;
        for (int length : c.pieces) {
            lines += c.text.mid(from, length).toLatin1();
            from += length;
        }
        ASSERT_EQ(from, c.text.size()) << c.name << ": the pieces cover the text";
        keys += number.toLatin1() + "\r\n";
        summary += blockB(lines);
        EXPECT_EQ(folder.read("record.lst"), keys) << c.name;
        EXPECT_EQ(folder.read("rec.lst"), summary) << c.name;
        // The data file keeps the text uncut by pieces, padded with blanks to the 500 characters
        // of its field.
        EXPECT_EQ(stored(n).text("rec10"), c.text.left(500).leftJustified(500)) << c.name;
    }
}

// The key list is written before the summary. When record.lst fails, rec.lst is not written
// either, though nothing blocks it; when rec.lst fails, the key is already in record.lst and stays
// there. In both cases the record is saved and the user sees no message.
TEST_F(MachineRecordsTest, AListFailureIsIgnoredAndNewGoesOn) {
    const struct {
        const char* failing;
        bool keyListWritten;
    } cases[] = {{"record.lst", false}, {"rec.lst", true}};
    for (const auto& c : cases) {
        test::TempFolder own;
        test::FaultyFileSystem faulty;
        faulty.failPath(c.failing, FileErrorKind::Permission);
        test::MapForm f(machineRecordsDefinition());
        MachineRecordsBook b(f, platform, faulty, own.dir());
        b.load();
        f["rec11"] = "A7";
        f["rec2"] = "Lathe 4";
        b.dispatch("New");

        EXPECT_TRUE(platform.messages.empty()) << c.failing;
        EXPECT_EQ(b.recordCount(), 2) << c.failing;
        EXPECT_EQ(b.currentRecord(), 2) << c.failing;
        // Two records: the saved one and the empty one that New opened behind it.
        EXPECT_EQ(own.read("record.dat").size(), 2 * kRecordLen) << c.failing;
        EXPECT_EQ(own.read("record.lst"), c.keyListWritten ? QByteArray("A7\r\n") : QByteArray())
            << c.failing;
        EXPECT_FALSE(own.exists("rec.lst")) << c.failing;
        EXPECT_EQ(f.focused, "rec1") << c.failing;
    }
}

TEST_F(MachineRecordsTest, FocusGoesToTheDepartmentAfterNewAndDelete) {
    // The focus is put elsewhere first, here and before each Delete, so that finding it on rec1
    // proves the command moved it.
    form.focused = "rec9";
    add("A7");
    EXPECT_EQ(form.focused, "rec1");
    for (Button answer : {Button::No, Button::Yes}) {
        form.focused = "rec9";
        platform.buttons = {answer};
        book->dispatch("Delete");
        EXPECT_EQ(form.focused, "rec1");
    }
    // The count was 2 after the add. The answer No kept the record and Yes removed it, yet the
    // focus went to rec1 both times.
    EXPECT_EQ(book->recordCount(), 1);
}

// The book ends with an empty record, so Last goes to the count less one, but not below 1. With
// three records the count is 4 and Last shows 3; with none the count is 1 and Last stays on 1
// instead of going to 0.
TEST_F(MachineRecordsTest, LastGoesToTheLastFilledRecordNeverBelowOne) {
    const struct {
        int records;
        int last;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        test::TempFolder own;
        test::MapForm f(machineRecordsDefinition());
        MachineRecordsBook b(f, platform, fs, own.dir());
        b.load();
        for (int i = 1; i <= c.records; ++i) {
            f["rec11"] = QStringLiteral("R%1").arg(i);
            b.dispatch("New");
        }
        ASSERT_EQ(b.recordCount(), c.records + 1);
        b.dispatch("Last");
        EXPECT_EQ(b.currentRecord(), c.last) << c.records << " records";
    }

    add("R1");
    add("R2");
    add("R3");
    book->dispatch("Last");
    EXPECT_EQ(form["rec11"], "R3");
    // The empty record behind the last filled one can still be reached with Next. The step after
    // that is refused with the end-of-list message.
    book->dispatch("Next");
    EXPECT_EQ(book->currentRecord(), 4);
    book->dispatch("Next");
    EXPECT_EQ(
        platform.messages,
        (std::vector<ShownMessage>{{"The End Of The List\r\n", 4144, "Tolvern Version 2.0"}}));
}

// The key list gets the text as typed, while the data file keeps the first 20 of its 25
// characters. The full number is then compared with the cut one, so neither look-up finds the
// record by the number that was typed for it.
TEST_F(MachineRecordsTest, AnOverLongRecordNumberIsListedWholeAndStoredCut) {
    const QString number = "R-0123456789ABCDEFGHIJKLM";  // 25 characters
    const QString first20 = number.left(20);
    add(number);
    EXPECT_EQ(folder.read("record.lst"), number.toLatin1() + "\r\n");
    EXPECT_EQ(stored(1).text("rec11"), first20);

    platform.inputs = {number};
    book->dispatch("Search");
    book->findByKey("rec11", number);
    const QString notFound = number + "  NOT FOUND\r\n";
    EXPECT_EQ(platform.messages,
              (std::vector<ShownMessage>{{notFound, 0, "Tolvern"}, {notFound, 0, "Tolvern"}}));

    // A second number with the same first 20 characters passes the check.
    platform.messages.clear();
    // These 23 characters differ from the 20 stored ones, so New accepts them and then stores the
    // same 20 again. A look-up by those 20 characters stops at the first of the two records.
    add(first20 + "XYZ");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(book->recordCount(), 3);
    book->findByKey("rec11", first20.toLower());
    EXPECT_EQ(book->currentRecord(), 1);
}

TEST_F(MachineRecordsTest, TheSearchAsksSavesMovesAndLeavesTheFocus) {
    add("A7");
    add("B8");
    // Typed into the empty record 3 and left unsaved, to show later that a search saves the
    // current record before it moves.
    form["rec9"] = "typed, not saved yet";
    form.focused = "rec8";

    // No answer is scripted at this point, which the platform gives back as a cancelled input box.
    // The prompt is still counted, hence the two prompts below.
    book->dispatch("Search");  // cancelled: nothing at all
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(book->currentRecord(), 3);
    platform.inputs = {"a7"};
    book->dispatch("Search");
    EXPECT_EQ(book->currentRecord(), 1);
    EXPECT_EQ(stored(3).text("rec9").trimmed(), "typed, not saved yet");
    ASSERT_EQ(platform.inputPrompts.size(), 2u);
    EXPECT_EQ(platform.inputPrompts[0].prompt, "Enter Record Number");
    EXPECT_EQ(platform.inputPrompts[0].title, "Search By Record Number");

    platform.inputs = {"x9"};
    book->dispatch("Search");
    EXPECT_EQ(platform.messages, one("X9  NOT FOUND\r\n"));
    EXPECT_EQ(book->currentRecord(), 1);

    book->findByKey("rec11", "b8");
    EXPECT_EQ(book->currentRecord(), 2);
    book->findByKey("rec11", "");
    EXPECT_EQ(book->currentRecord(), 2);
    // The two findByKey calls brought the window to the front, the one with the empty key
    // included. The Search commands are not counted here, and neither way of searching moved the
    // focus.
    EXPECT_EQ(form.shownInFront, 2);
    EXPECT_EQ(form.focused, "rec8");
}

TEST_F(MachineRecordsTest, ALookUpFailureReachesTheSearchWindow) {
    add("A7");
    test::FaultyFileSystem faulty;
    open(faulty);
    // Set after open, so that the book loads normally and only the look-up meets the error. It
    // comes out of findByKey as an exception, without a message from the book.
    faulty.failPath("record.dat", FileErrorKind::Io);
    EXPECT_THROW(book->findByKey("rec11", "A7"), FileError);
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(MachineRecordsTest, DateStampGoesIntoTheDateBox) {
    platform.todayDate = QDate(2027, 11, 30);
    platform.userLocale = QLocale(QLocale::English, QLocale::UnitedStates);
    book->stampDate();
    EXPECT_EQ(form["rec4"], " Nov 30 2027");
    add("A7");
    // The stamp is 12 characters long with its leading blank, so the 13th is the first blank of
    // the padding. Storing keeps the leading blank; showing the record again trims it from the
    // box.
    EXPECT_EQ(stored(1).text("rec4").left(13), " Nov 30 2027 ");
    book->dispatch("First");
    EXPECT_EQ(form["rec4"], "Nov 30 2027");
}

// ---- Print-out ---------------------------------------------------------------

// The print-out of a record with every box empty.
QStringList emptyPrint() {
    // The lines are blank, title, blank, then three label rows with three blank lines after each.
    // A long text prints one empty piece when its box is empty, so a blank line stands under its
    // label before the two lines of space.
    QStringList lines = {"", at({{25, "Machine Records"}}), ""};
    const char* rows[][2] = {{"Department:", "Machine Name:"},
                             {"Date:", "Repaired By:"},
                             {"Time Started:", "Time Finished:"}};
    for (const auto& r : rows) lines += {at({{2, r[0]}, {50, r[1]}}), "", "", ""};
    lines += {" Total Down Time:", "", "", " Problem Analysis:", ""};
    lines += {"", "", " Solution:", ""};
    lines += {"", "", " Work Done:", ""};
    return lines;
}

TEST_F(MachineRecordsTest, AnEmptyRecordPrintsEveryLabel) {
    book->dispatch("Print");
    ASSERT_EQ(platform.printed.size(), 1u);
    EXPECT_EQ(renderGrid(platform.printed[0]), std::vector<QStringList>{emptyPrint()});
}

// The print-out cuts long texts as block B does: 85 characters give 40, 40 and 5, while 40 and 80
// end in an extra empty piece. The pieces start at column 15. The date keeps its leading blank,
// because it is printed from the box and not from the stored record.
TEST_F(MachineRecordsTest, AFilledRecordPrintsAsTheWindowShowsIt) {
    fillJob();
    form["rec8"] = lettered(85);
    form["rec9"] = lettered(40);
    form["rec10"] = lettered(80);
    book->dispatch("Print");
    ASSERT_EQ(platform.printed.size(), 1u);

    auto zone = [](const QString& text) { return at({{15, text}}); };
    const QString t85 = lettered(85);
    QStringList expected = {"", at({{25, "Machine Records"}}), ""};
    expected += {at({{1, " Department: Press Shop"}, {50, "Machine Name: Lathe 4"}}), "", "", ""};
    expected += {at({{1, " Date:  Mar 5 2027"}, {50, "Repaired By: B. Ortiz"}}), "", "", ""};
    expected += {at({{1, " Time Started: 8:00"}, {50, "Time Finished: 9:30"}}), "", "", ""};
    expected += {" Total Down Time: 1.5 h", "", "", " Problem Analysis:"};
    expected += {zone(t85.mid(0, 40)), zone(t85.mid(40, 40)), zone(t85.mid(80))};
    expected += {"", "", " Solution:", zone(lettered(40)), ""};
    expected += {"", "", " Work Done:"};
    expected += {zone(lettered(80).left(40)), zone(lettered(80).mid(40)), ""};
    EXPECT_EQ(renderGrid(platform.printed[0], 120, 100), std::vector<QStringList>{expected});
}

TEST_F(MachineRecordsTest, TheRowsAreUnderlinedAndThePiecesAreNot) {
    fillJob();
    form["rec10"] = "Replaced belt";
    book->dispatch("Print");
    ASSERT_EQ(platform.printed.size(), 1u);
    GridMetrics metrics;
    const auto pages = layoutDocument(platform.printed[0], metrics);
    ASSERT_EQ(pages.size(), 1u);
    // The texts serve as keys, so the test data must not repeat a text; a second one would replace
    // the font of the first.
    QHash<QString, PrintFont> fonts;
    for (const PlacedText& t : pages[0].items) {
        EXPECT_EQ(t.font.name, "Arial") << t.text.toStdString();
        EXPECT_TRUE(t.font.bold) << t.text.toStdString();
        fonts[t.text] = t.font;
    }
    const struct {
        const char* text;
        double size;
        bool underline;
    } cases[] = {
        {"Machine Records", 20, false},  {"Department:", 12, true},
        {"Press Shop", 12, true},        {"Total Down Time:", 12, true},
        {"Problem Analysis:", 12, true}, {"Spindle noise", 12, false},
        {"Solution:", 12, true},         {"New bearing", 12, false},
        {"Work Done:", 12, true},        {"Replaced belt", 12, false},
    };
    for (const auto& c : cases) {
        // Must stop the test here, since operator[] would add a default font for a missing text
        // and the lines below would then compare that.
        ASSERT_TRUE(fonts.contains(c.text)) << c.text;
        EXPECT_EQ(fonts[c.text].size, c.size) << c.text;
        EXPECT_EQ(fonts[c.text].underline, c.underline) << c.text;
    }
}

}  // namespace
}  // namespace tolvern
