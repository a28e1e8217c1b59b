// The Purchase Orders book's own rules: its checks, its key list, the row
// totals, the date stamp, Last, its two look-ups and their messages, and its
// print-out.
#include "books/purchase_orders_book.h"

#include <gtest/gtest.h>

#include <QHash>

#include "books/parts_book.h"
#include "platform/print_layout.h"
#include "store/data_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_failures.h"

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tolvern {
namespace {

using test::ShownMessage;

// A printed line: each text starts at its 1-based column.
QString at(std::initializer_list<std::pair<int, QString>> parts) {
    QString line;
    // Columns must be given in ascending order: leftJustified only pads and never cuts, so a text
    // whose column is already passed is simply appended. For {1, "PO#:"} and {50, "Telephone:"}
    // the line holds 4 characters, is padded to 49, and the second text then starts at column 50.
    for (const auto& [column, text] : parts) line = line.leftJustified(column - 1) + text;
    return line;
}

// The book works on the form, the platform and the folder, so it is declared after them: members
// are destroyed in reverse order and the book goes first. Tests act through dispatch and then look
// at three places: the form's boxes, the platform's recorded messages and print-outs, and the
// files in the folder.
class PurchaseOrdersTest : public ::testing::Test {
  protected:
    PurchaseOrdersTest() : form(purchaseOrdersDefinition()) { open(fs); }

    // Starts a fresh book over the same folder and form, so a test can prepare files first or swap
    // in a file system that fails. The new book is constructed before the old one is released, and
    // load runs after that. Commands are dispatched only on a loaded book.
    void open(FileSystem& with) {
        book = std::make_unique<PurchaseOrdersBook>(form, platform, with, folder.dir());
        book->load();
    }
    // Fills the number box alone; the other boxes go into the record with whatever they hold at
    // that moment.
    void add(const QString& number) {
        form["Text2"] = number;
        book->dispatch("New");
    }
    // Reads through a DataFile of its own, so the test sees what reached the disk and not what the
    // book or the form holds. Records count from 1, and texts come back padded with blanks to the
    // member's width, hence the trimming in many checks.
    BookRecord stored(int n) {
        DataFile f(fs, folder.path("po.dat"));
        BookRecord r;
        f.read(n, r);
        return r;
    }
    // Comparing against a whole list also proves that no second message followed.
    static std::vector<ShownMessage> one(const QString& text, const QString& title = "Tolvern") {
        return {{text, 0, title}};
    }

    FileSystem& fs = PosixFileSystem::instance();
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form;
    std::unique_ptr<PurchaseOrdersBook> book;
};

// One added order makes two records: the order itself and the empty record that New appends and
// shows. A refused New must leave that count, the data file and the key list as they were.
TEST_F(PurchaseOrdersTest, ChecksRefuseWithTheirMessagesAndWriteNothing) {
    add("PO-7");
    const struct {
        const char* name;
        const char* number;
        const char* message;
    } cases[] = {
        {"same number in other case", "po-7", "PO-7  This PO is Already In Use!\r\n"},
        {"empty number", "", "Must enter a PO Number!\r\n"},
    };
    for (const auto& c : cases) {
        platform.messages.clear();
        // The bytes are taken before each attempt, because a refusal must not even save the shown
        // record.
        const QByteArray data = folder.read("po.dat");
        add(c.number);
        EXPECT_EQ(platform.messages, one(c.message)) << c.name;
        EXPECT_EQ(folder.read("po.dat"), data) << c.name;
        EXPECT_EQ(folder.read("po.lst"), QByteArray("PO-7\r\n")) << c.name;
        EXPECT_EQ(book->recordCount(), 2) << c.name;
    }

    // The shown order takes part in the check: New on a stored order is refused.
    platform.messages.clear();
    // Record 1 is now on show with its own number in the box. New compares that number with the
    // stored orders without leaving out the shown one, so it meets itself.
    book->dispatch("First");
    ASSERT_EQ(form["Text2"], "PO-7");
    book->dispatch("New");
    EXPECT_EQ(platform.messages, one("PO-7  This PO is Already In Use!\r\n"));
}

// "PO-7 " with its blank differs from the stored "PO-7" once that is trimmed, so it passes the
// duplicate check. Three orders and the empty record at the end give the count of 4. The third
// order's number is stored as 50 blanks, the same as an empty one.
TEST_F(PurchaseOrdersTest, NumbersWithBlanksPassAndAreListedAsTyped) {
    add("PO-7");
    add("PO-7 ");  // typed keys are not trimmed, stored ones are
    add("   ");    // blanks are not empty
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(folder.read("po.lst"), QByteArray("PO-7\r\nPO-7 \r\n   \r\n"));
    EXPECT_EQ(book->recordCount(), 4);
    EXPECT_EQ(stored(3).text("Text2"), QString(50, u' '));
}

TEST_F(PurchaseOrdersTest, NewBlanksOnlyTheBoxesAndLeavesTheFocus) {
    // A record whose unbound members hold something: New carries them along.
    {
        // The fixture's book has already loaded the folder, so record 1 is written behind its back
        // and the book is opened again below. The braces end this DataFile before that happens.
        BookRecord r;
        for (const char* m : {"Text60", "Text62", "Text63", "Text64"}) r.store(m, "KEEP");
        DataFile f(fs, folder.path("po.dat"));
        f.write(1, r);
    }
    open(fs);
    form["Text2"] = "PO-1";
    form["Text61"] = "Spare valves";
    form.focused = "Text61";
    book->dispatch("New");

    EXPECT_EQ(form.focused, "Text61");
    EXPECT_EQ(book->currentRecord(), 2);
    const BookRecord first = stored(1), added = stored(2);
    EXPECT_EQ(first.text("Text61").trimmed(), "Spare valves");
    // Blank means filled with spaces over the member's full width. Going through the definition's
    // fields covers each member that has a box, and the four without one are checked separately
    // below.
    for (const FieldDef& f : purchaseOrdersDefinition().fields) {
        const QString blank(member(f.member).width, u' ');
        EXPECT_EQ(added.text(f.member), blank) << f.member;
    }
    for (const char* m : {"Text60", "Text62", "Text63", "Text64"}) {
        EXPECT_EQ(first.text(m).trimmed(), "KEEP") << m;
        EXPECT_EQ(added.text(m).trimmed(), "KEEP") << m;
    }
    // Twelve rows of four boxes make 48. Text1 to Text8, the three ship-to lines, Text57 and
    // Text61 bring that to 61.
    EXPECT_EQ(purchaseOrdersDefinition().fields.size(), 61u);
}

TEST_F(PurchaseOrdersTest, AListFailureEndsNew) {
    test::FaultyFileSystem faulty;
    open(faulty);
    // The fault is set after open, so loading succeeds and the failure strikes during New. The
    // data file staying at 0 bytes shows that the list is written before any record: a failed list
    // leaves no order behind without its entry.
    faulty.failPath("po.lst", FileErrorKind::Permission);
    add("PO-1");
    EXPECT_EQ(platform.messages, test::notSaved("permission was denied"));
    EXPECT_EQ(book->recordCount(), 1);
    EXPECT_EQ(folder.read("po.dat").size(), 0);
}

// The scripted button answers the question that Delete asks. After two orders the shown record is
// the empty third one, and No leaves all three in place.
TEST_F(PurchaseOrdersTest, DeleteMovesTheFocusOnlyWhenAnsweredNo) {
    add("PO-1");
    add("PO-2");
    form.focused = "Text57";
    platform.buttons = {Button::No};
    book->dispatch("Delete");
    EXPECT_EQ(form.focused, "Text1");
    EXPECT_EQ(book->recordCount(), 3);

    form.focused = "Text57";
    // Delete acts on the shown record, so the test moves to PO-1 first. With it gone two records
    // remain, and PO-2 has moved up to become record 1 and is shown. The focus is set before
    // First, so the check below covers both commands.
    book->dispatch("First");
    platform.buttons = {Button::Yes};
    book->dispatch("Delete");
    EXPECT_EQ(form.focused, "Text57");
    EXPECT_EQ(book->recordCount(), 2);
    EXPECT_EQ(form["Text2"], "PO-2");
}

TEST_F(PurchaseOrdersTest, LastGoesToTheLastFilledOrderNeverBelowOne) {
    // Last goes one short of the record count, since the final record is the empty one: four
    // records give 3. With no orders there is one record, and 1 - 1 = 0 is raised to 1.
    const struct {
        int orders;
        int last;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        // Each case gets its own folder, form and book, so orders from an earlier case do not add
        // to the count.
        test::TempFolder own;
        test::MapForm f(purchaseOrdersDefinition());
        PurchaseOrdersBook b(f, platform, fs, own.dir());
        b.load();
        for (int i = 1; i <= c.orders; ++i) {
            f["Text2"] = QStringLiteral("PO-%1").arg(i);
            b.dispatch("New");
        }
        ASSERT_EQ(b.recordCount(), c.orders + 1);
        b.dispatch("Last");
        EXPECT_EQ(b.currentRecord(), c.last) << c.orders << " orders";
    }

    // Four records, the fourth the empty one: Last, then Next to the end.
    add("PO-1");
    add("PO-2");
    add("PO-3");
    book->dispatch("Last");
    EXPECT_EQ(form["Text2"], "PO-3");
    // From the third order Next may still step onto the empty fourth record without a word. Only a
    // further step past it brings the message.
    book->dispatch("Next");
    EXPECT_EQ(book->currentRecord(), 4);
    EXPECT_TRUE(platform.messages.empty());
    book->dispatch("Next");
    EXPECT_EQ(
        platform.messages,
        (std::vector<ShownMessage>{{"The End Of The List\r\n", 4144, "Tolvern Version 2.0"}}));
}

TEST_F(PurchaseOrdersTest, TheToolbarSearchAndTheLookUpSpeakDifferently) {
    add("PO-7");
    // One scripted answer is enough: Search1 asks for its key, while findByKey is handed one. The
    // single recorded prompt below confirms that the look-up asks nothing.
    platform.inputs = {"x9"};
    book->dispatch("Search1");
    book->findByKey("Text2", "x9");
    // Both show the key in capitals although x9 was given. The rest differs in blanks, case, line
    // end and title, so the two texts cannot share one constant. A miss leaves the shown record
    // where it was.
    EXPECT_EQ(platform.messages, (std::vector<ShownMessage>{{"X9Not found", 0, kAppTitle},
                                                            {"X9  NOT FOUND\r\n", 0, "Tolvern"}}));
    ASSERT_EQ(platform.inputPrompts.size(), 1u);
    EXPECT_EQ(platform.inputPrompts[0].prompt, "Enter Purchase Order Number");
    EXPECT_EQ(platform.inputPrompts[0].title, "Search By Purchase Order");
    EXPECT_EQ(book->currentRecord(), 2);
}

TEST_F(PurchaseOrdersTest, TheSearchesSaveMoveAndFocusAsTheirOwn) {
    add("PO-7");
    add("PO-8");
    // Two orders are stored, so this text is typed into the empty third record. It exists only in
    // the form until a move saves it, which the check on record 3 relies on.
    form["Text57"] = "typed, not saved yet";

    // The toolbar search: an empty answer focuses the date; a match saves first.
    form.focused = "Text61";
    book->dispatch("Search1");
    EXPECT_EQ(form.focused, "Text1");
    form.focused = "Text61";
    platform.inputs = {"po-7"};
    book->dispatch("Search1");
    EXPECT_EQ(book->currentRecord(), 1);
    EXPECT_EQ(form.focused, "Text61");
    EXPECT_EQ(stored(3).text("Text57").trimmed(), "typed, not saved yet");

    // The look-up: the window comes to the front; the focus goes to the number.
    form.focused.clear();
    // Each findByKey call raises the window once, with an empty key as well, so the two calls here
    // make the count of 2.
    book->findByKey("Text2", "PO-8");
    EXPECT_EQ(book->currentRecord(), 2);
    EXPECT_EQ(form.focused, "Text2");
    form.focused.clear();
    book->findByKey("Text2", "");
    EXPECT_EQ(form.focused, "Text2");
    EXPECT_EQ(form.shownInFront, 2);
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(PurchaseOrdersTest, ALookUpFailureEndsSilently) {
    add("PO-7");
    test::FaultyFileSystem faulty;
    open(faulty);
    // The order is added with the real file system and the book reopened before the fault is set,
    // so only the look-up's own reading fails. It then stops before it reaches the focus, which
    // stays cleared.
    faulty.failPath("po.dat", FileErrorKind::Io);
    form.focused.clear();
    EXPECT_NO_THROW(book->findByKey("Text2", "PO-7"));
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(form.focused.isEmpty());
}

// Both inputs and the result are texts in the user's locale: under de_DE the cost "2,5" is read as
// two and a half and the total is written "7,5".
struct TotalCase {
    const char* name;
    const char* locale;
    const char* quantity;
    const char* unitCost;
    const char* total;  // none: the total box keeps what it held
};

TEST_F(PurchaseOrdersTest, RowTotals) {
    // Results carry at most 15 significant digits, so 0.1234567890123456 ends in 346. Zero times
    // -5 is a negative zero in floating point and must still show as "0". 1e200 times 1e200
    // exceeds the range of a double, so the total box is left alone, just as for text that is not
    // a number.
    const TotalCase cases[] = {
        {"fraction", "C", "3", "2.5", "7.5"},
        {"cents", "C", "2", "19.99", "39.98"},
        {"tenths add up", "C", "10", "0.1", "1"},
        {"negative quantity", "C", "-3", "2.5", "-7.5"},
        {"zero", "C", "0", "-5", "0"},
        {"blanks around", "C", " 4 ", "2", "8"},
        {"many digits", "C", "1", "0.1234567890123456", "0.123456789012346"},
        {"user's separator", "de_DE", "3", "2,5", "7,5"},
        {"empty quantity", "C", "", "2.5", nullptr},
        {"empty cost", "C", "3", "", nullptr},
        {"letters", "C", "three", "2.5", nullptr},
        {"trailing letters", "C", "3", "2.5x", nullptr},
        {"no finite product", "C", "1e200", "1e200", nullptr},
    };
    const auto& rows = purchaseOrderRows();
    int i = 0;
    for (const TotalCase& c : cases) {
        // Thirteen cases go round twelve rows: the last has i = 12, and 12 % 12 = 0 takes it back
        // to the first row.
        const PurchaseOrderRow& r = rows[i % rows.size()];  // every row's wiring takes part
        platform.userLocale = QLocale(QString::fromLatin1(c.locale));
        // Marking the total boxes beforehand exposes two errors: a total written where none is
        // due, and a total written into another row's box.
        for (const PurchaseOrderRow& each : rows) form[each.total.data()] = "old";
        form[r.quantity.data()] = c.quantity;
        form[r.unitCost.data()] = c.unitCost;
        book->totalRow(i % int(rows.size()));
        EXPECT_EQ(form[r.total.data()], c.total ? c.total : "old") << c.name;
        for (const PurchaseOrderRow& each : rows) {
            if (each.total != r.total) {
                EXPECT_EQ(form[each.total.data()], "old") << c.name;
            }
        }
        // Empties this row's inputs, so that a later case finds numbers in its own row only.
        form[r.quantity.data()].clear();
        form[r.unitCost.data()].clear();
        ++i;
    }
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(folder.read("po.dat").size(), 0) << "nothing saved";
}

// The stamp starts with a blank and writes the day without a leading zero, 11 characters here. The
// stored text keeps that blank, so its first 12 characters end with one blank of padding. Loading
// the record back trims both ends, which is why First shows the date without the blank.
TEST_F(PurchaseOrdersTest, DateStampGoesIntoTheOrderDate) {
    platform.todayDate = QDate(2027, 3, 5);
    book->stampDate();
    EXPECT_EQ(form["Text1"], " Mar 5 2027");
    add("PO-1");
    EXPECT_EQ(stored(1).text("Text1").left(12), " Mar 5 2027 ");
    book->dispatch("First");
    EXPECT_EQ(form["Text1"], "Mar 5 2027");
}

// Both books work in the same folder but hold separate data files, so leaving one must not close
// the other.
TEST_F(PurchaseOrdersTest, ExitClosesOnlyItsOwnDataFile) {
    test::MapForm partsForm(partsDefinition());
    PartsBook parts(partsForm, platform, fs, folder.dir());
    parts.load();
    book->dispatch("Exit");
    EXPECT_TRUE(form.closed);
    EXPECT_FALSE(book->isOpen());
    EXPECT_TRUE(parts.isOpen());
}

// ---- Print-out ---------------------------------------------------------------

QStringList printHead() {
    // Two empty lines stand above the heading and one below it; both full-page tests start from
    // these four lines.
    return {"", "", at({{21, "Purchase Order"}}), ""};
}

TEST_F(PurchaseOrdersTest, AnEmptyOrderPrintsEveryLabelAndTwelveRows) {
    book->dispatch("Print");
    ASSERT_EQ(platform.printed.size(), 1u);
    QStringList expected = printHead();
    expected += {at({{1, "Date:"}, {50, "Contact:"}}),
                 "",
                 at({{1, "PO#:"}, {50, "Telephone:"}}),
                 "",
                 at({{1, "To:"}, {50, "Date Required:"}}),
                 "",
                 at({{1, "Vendor:"}, {50, "Ship Via:"}}),
                 "",
                 "Ship To:",
                 "",
                 at({{1, "Quantity"}, {20, "Item Number & Description"}, {75, "Unit Cost"}}),
                 ""};
    // A row takes two lines even when it is empty, so the rows fill 24. With 4 lines of heading,
    // 12 of labels and 4 at the foot the page has 44, and the list of one page also proves that
    // nothing runs over.
    for (int row = 0; row < 12; ++row) expected += {"", ""};
    expected += {"Ordered By:", "", "Reason For Purchase:", ""};
    EXPECT_EQ(renderGrid(platform.printed[0]), std::vector<QStringList>{expected});
}

TEST_F(PurchaseOrdersTest, AFilledOrderPrintsAsTheWindowShowsIt) {
    const QString reason = QString(40, u'a') + QString(40, u'b') + "ccccc";  // 85 characters
    // Starting at column 20, 100 characters end at column 119, well past the unit cost's column
    // 75. The cost therefore drops to the next line, still at column 75.
    const QString longItem = QString(100, u'i');
    // The leading blank is the one the date stamp puts there. It is printed as it stands, so two
    // blanks follow "Date:".
    form["Text1"] = " May 1 2027";
    form["Text2"] = "PO-7";
    form["Text3"] = "Plant 2";
    form["Text4"] = "Acme";
    form["Text5"] = "555-0100";
    form["Text6"] = "Ann Lee";
    form["Text7"] = "May 9";
    form["Text8"] = "UPS";
    form["Text65"] = "Acme Supply Co.";
    form["Text58"] = "12 Mill Rd";
    form["Text59"] = "Dayton OH";
    form["Text12"] = "3";
    form["Text20"] = "V-100 Valve";
    form["Text28"] = "2.5";
    form["Text10"] = "7.5";  // totals are not printed
    form["Text13"] = "1";
    form["Text21"] = longItem;
    form["Text29"] = "9";
    form["Text53"] = "12";
    form["Text54"] = "Hose";
    form["Text55"] = "1.25";
    form["Text57"] = "J. Doe";
    form["Text61"] = reason;
    book->dispatch("Print");
    ASSERT_EQ(platform.printed.size(), 1u);

    QStringList expected = printHead();
    expected += {at({{1, "Date:  May 1 2027"}, {50, "Contact: Ann Lee"}}), "",
                 at({{1, "PO#: PO-7"}, {50, "Telephone: 555-0100"}}), "",
                 at({{1, "To: Plant 2"}, {50, "Date Required: May 9"}}), "",
                 at({{1, "Vendor: Acme"}, {50, "Ship Via: UPS"}}), "",
                 // Each ship-to line past column 11 puts the next one under it.
                 "Ship To: Acme Supply Co.", at({{11, "12 Mill Rd"}}), at({{11, "Dayton OH"}}), "",
                 at({{1, "Quantity"}, {20, "Item Number & Description"}, {75, "Unit Cost"}}), "",
                 at({{2, "3"}, {20, "V-100 Valve"}, {75, "2.5"}}), "",
                 at({{2, "1"}, {20, longItem}}), at({{75, "9"}}), ""};
    // Nine empty rows still take 18 lines, so filling only the first, second and last row does not
    // draw them together.
    for (int row = 3; row <= 11; ++row) expected += {"", ""};
    expected += {at({{2, "12"}, {20, "Hose"}, {75, "1.25"}}),
                 "",
                 "Ordered By: J. Doe",
                 "",
                 "Reason For Purchase:",
                 at({{15, QString(40, u'a')}}),
                 at({{15, QString(40, u'b')}}),
                 at({{15, "ccccc"}})};
    EXPECT_EQ(renderGrid(platform.printed[0]), std::vector<QStringList>{expected});
}

// The text is cut into pieces of 40 until a piece shorter than 40 ends it. At 0, 40 and 80
// characters that last piece is empty and still takes a line; the 85 characters of the filled
// order end with a piece of 5 and add none.
TEST_F(PurchaseOrdersTest, TheReasonEndsWithAnEmptyPieceAtEachFortieth) {
    for (int length : {0, 40, 80}) {
        platform.printed.clear();
        form["Text61"] = QString(length, u'r');
        book->dispatch("Print");
        ASSERT_EQ(platform.printed.size(), 1u);
        const QStringList lines = renderGrid(platform.printed[0]).at(0);
        const qsizetype from = lines.indexOf("Reason For Purchase:") + 1;
        QStringList expected;
        for (int i = 0; i < length / 40; ++i) expected += at({{15, QString(40, u'r')}});
        expected += "";
        EXPECT_EQ(lines.mid(from), expected) << length;
    }
}

TEST_F(PurchaseOrdersTest, TheHeadingIsTwentyPointAndEverythingBoldUnderlined) {
    form["Text2"] = "PO-7";
    book->dispatch("Print");
    ASSERT_EQ(platform.printed.size(), 1u);
    GridMetrics metrics;
    const auto pages = layoutDocument(platform.printed[0], metrics);
    ASSERT_EQ(pages.size(), 1u);
    // Sizes are looked up by the exact text, which works because a label and its value are placed
    // as separate pieces. A text that was never placed yields 0 and fails its check.
    QHash<QString, double> sizes;
    for (const PlacedText& t : pages[0].items) {
        EXPECT_EQ(t.font.name, "Arial") << t.text.toStdString();
        EXPECT_TRUE(t.font.bold) << t.text.toStdString();
        EXPECT_TRUE(t.font.underline) << t.text.toStdString();
        sizes[t.text] = t.font.size;
    }
    EXPECT_EQ(sizes.value("Purchase Order"), 20);
    EXPECT_EQ(sizes.value("Date:"), 12);
    EXPECT_EQ(sizes.value("PO-7"), 12);
    EXPECT_EQ(sizes.value("Reason For Purchase:"), 12);
}

}  // namespace
}  // namespace tolvern
