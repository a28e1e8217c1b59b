// The Work Orders book's own rules: its key checks and look-ups, its list
// file, a failing list append, and its print-out.
#include "books/work_orders_book.h"

#include "books/book_table.h"
#include "platform/print_layout.h"
#include "tests/books/keyed_book_rules.h"

namespace tolvern {
namespace {

using test::KeyedBook;
using test::KeyRules;

// These values feed the shared KeyRules suite instantiated below. They also have to agree with the
// tests in this file, which use the same two file names and the same key member directly. Focus is
// expected on order1 after New, Delete, Search and Find alike.
const KeyedBook kWorkOrders{
    .name = "WorkOrders",
    .definition = &workOrdersDefinition,
    .make = &makeBook<WorkOrdersBook>,
    .key = "order1",
    .other = "order2",
    .dataFile = "worder.dat",
    .keyList = "worder.lst",
    .required = "Must enter Work Order Number!",
    .duplicate = "  Already In Use! You must choose another Number.",
    .duplicateAfterKey = true,
    .searchPrompt = "Enter Work Order Number",
    .searchTitle = "Search By Work Order Number",
    .focusAfterNew = "order1",
    .focusAfterDelete = "order1",
    .focusAfterSearch = "order1",
    .focusAfterFind = "order1",
};

INSTANTIATE_TEST_SUITE_P(WorkOrders, KeyRules, ::testing::Values(kWorkOrders), test::keyedBookName);

class WorkOrdersTest : public ::testing::Test {
  protected:
    // The form has to exist before the book, which is built on it, and load() runs before a test
    // dispatches a command. Because book is the last member, it is destroyed before the form,
    // platform, file system and folder it was given.
    WorkOrdersTest() : form(workOrdersDefinition()) {
        book = std::make_unique<WorkOrdersBook>(form, platform, fs, folder.dir());
        book->load();
    }
    // Fills in just the number and one other member, then runs New. A successful New also leaves
    // an empty record at the end and makes it current, so one add on a fresh book gives a count of
    // 2.
    void add(const QString& number) {
        form["order1"] = number;
        form["order2"] = "Ann";
        book->dispatch("New");
    }

    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::FaultyFileSystem fs;
    test::MapForm form;
    std::unique_ptr<WorkOrdersBook> book;
};

// List entries keep their leading and trailing blanks, end in CR LF and use one byte per
// character: Ä is written as the single byte C4, not as a UTF-8 pair.
TEST_F(WorkOrdersTest, NewListsTheNumberAsTyped) {
    add("WO-1");
    add(" 17");
    add("Ä-3 ");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(folder.read("worder.lst"), QByteArray("WO-1\r\n 17\r\n\xc4-3 \r\n"));
}

// New appends to the list before it saves the record, so a failed append must leave the data file
// untouched. The count stays at 2, the first order plus the empty record, and that empty record
// stays current.
TEST_F(WorkOrdersTest, FailingListAppendAbandonsNewBeforeTheSave) {
    add("WO-1");
    const QByteArray data = folder.read("worder.dat");
    fs.failPath("/worder.lst", FileErrorKind::Permission);
    add("WO-2");
    EXPECT_EQ(platform.messages, test::notSaved("permission was denied"));
    EXPECT_EQ(folder.read("worder.dat"), data);
    EXPECT_EQ(book->recordCount(), 2);
    EXPECT_EQ(book->currentRecord(), 2);
    EXPECT_EQ(form["order1"], "WO-2") << "the form keeps what was typed";
}

// An empty key is no error here: the window comes to the front and the number gets the focus, but
// the book stays on record 2, where New left it.
TEST_F(WorkOrdersTest, FindByKeyWithAnEmptyKeyFrontsTheWindowAndFocusesTheNumber) {
    add("WO-1");
    book->findByKey("order1", "");
    EXPECT_EQ(form.shownInFront, 1);
    EXPECT_EQ(form.focused, "order1");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(book->currentRecord(), 2);
}

TEST_F(WorkOrdersTest, FindByKeyThatCannotReadEndsQuietly) {
    add("WO-1");
    // New leaves the focus on order1, so it is cleared here; otherwise the check below could not
    // tell whether the look-up had set it.
    form.focused.clear();
    fs.failPath("/worder.dat", FileErrorKind::Io);
    book->findByKey("order1", "wo-1");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(form.focused, "") << "ends before the focus step";
    EXPECT_EQ(book->currentRecord(), 2);
}

TEST_F(WorkOrdersTest, LastGoesToTheRecordCount) {
    for (const char* n : {"1", "2", "3", "4"}) add(n);
    ASSERT_EQ(book->recordCount(), 5);
    // Four adds already leave record 5 current, so the test goes to First to make Last really
    // move.
    book->dispatch("First");
    book->dispatch("Last");
    EXPECT_EQ(book->currentRecord(), 5);
}

struct Printed {
    QStringList lines;
    std::vector<PlacedText> items;
    // Matches the whole text of an item and gives the first hit, or null when there is none. The
    // pointer leads into items, so it is valid only while this Printed lives.
    const PlacedText* find(const QString& text) const {
        for (const PlacedText& t : items)
            if (t.text == text) return &t;
        return nullptr;
    }
};

// Runs Print on a fresh book and returns the result in two views: lines of the character grid for
// checking layout, and placed items for checking fonts. Unless exactly one document was printed,
// both stay empty and the caller's checks fail.
Printed print(const QHash<QString, QString>& values) {
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form(workOrdersDefinition());
    WorkOrdersBook book(form, platform, PosixFileSystem::instance(), folder.dir());
    book.load();
    // Set after load() so that loading cannot overwrite the values; the assignment replaces the
    // whole map.
    form.fields = values;
    book.dispatch("Print");
    Printed out;
    if (platform.printed.size() != 1) return out;
    const auto pages = renderGrid(platform.printed[0]);
    if (pages.size() == 1) out.lines = pages[0];
    GridMetrics grid;
    out.items = layoutDocument(platform.printed[0], grid).front().items;
    return out;
}

// Columns count from 1, so at(15, text) puts 14 blanks before the text.
QString at(int column, const QString& text) {
    return QString(column - 1, u' ') + text;
}

TEST(WorkOrdersPrint, PrintsTheOrderOnOnePage) {
    const Printed p = print({{"order1", "WO-7"},
                             {"order2", "Ann"},
                             {"order3", "Press shop"},
                             {"order4", "Jan 2"},
                             {"order5", "Jan 9"},
                             {"order6", "Fix the guard"},
                             {"order7", "Safety"},
                             {"order8", "Tom"},
                             {"order9", "Jan 5"}});
    // Padding the left half to 49 characters makes the right-hand label start in column 50. The
    // blank lines count too, including the two at the end.
    const QStringList expected = {
        at(75, "#WO-7"),
        "",
        at(25, "Work Order"),
        "",
        QString(" Requested By: Ann").leftJustified(49) + "Date Requested: Jan 2",
        "",
        "",
        "",
        QString(" Department: Press shop").leftJustified(49) + "Date Needed: Jan 9",
        "",
        "",
        "",
        QString(" Assigned To: Tom").leftJustified(49) + "Date Completed: Jan 5",
        "",
        "",
        "",
        " Work Requested:",
        at(15, "Fix the guard"),
        "",
        "",
        " Purpose:",
        at(15, "Safety"),
        "",
        "",
    };
    EXPECT_EQ(p.lines, expected);
}

// Between half-inch margins A4 holds 71 columns of bold 12-point Arial and
// Letter 73: column 75 lies past the margin on both.
TEST(WorkOrdersPrint, TheNumberAtColumn75StaysWholeOnTheTopLineOfA4AndLetter) {
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form(workOrdersDefinition());
    WorkOrdersBook book(form, platform, PosixFileSystem::instance(), folder.dir());
    form["order1"] = "WO-2001";
    for (int columns : {71, 73}) {
        const auto pages = renderGrid(book.printOut(), columns);
        ASSERT_EQ(pages.size(), 1u);
        // The number is moved left until it ends at the right edge: its 8 characters take columns
        // 64 to 71 on the narrower page and 66 to 73 on the wider one.
        EXPECT_EQ(pages[0].at(0), at(columns - 7, "#WO-2001")) << columns << " columns";
        EXPECT_EQ(pages[0].at(1), "") << "nothing of it on the next line";
    }
}

TEST(WorkOrdersPrint, HeadingIsLargerAndTheTextsAreNotUnderlined) {
    const Printed p =
        print({{"order1", "WO-7"}, {"order2", "Ann"}, {"order6", "Fix"}, {"order7", "Why"}});
    // The last flag of each font is underline. Values such as "Ann" are underlined like their
    // labels, while the two long texts and the heading are not.
    const struct {
        const char* text;
        PrintFont font;
    } cases[] = {
        {"#WO-7", {"Arial", 12, true, true}},           {"Work Order", {"Arial", 20, true, false}},
        {"Requested By:", {"Arial", 12, true, true}},   {"Ann", {"Arial", 12, true, true}},
        {"Work Requested:", {"Arial", 12, true, true}}, {"Fix", {"Arial", 12, true, false}},
        {"Purpose:", {"Arial", 12, true, true}},        {"Why", {"Arial", 12, true, false}},
    };
    for (const auto& c : cases) {
        const PlacedText* t = p.find(c.text);
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(t->font, c.font) << c.text;
    }
}

TEST(WorkOrdersPrint, TextsArePrintedInPiecesOfForty) {
    const QString forty(40, u'a');
    const struct {
        QString text;
        QStringList pieces;
    } cases[] = {
        {"", {""}},
        {forty, {at(15, forty), ""}},
        {forty + "bc", {at(15, forty), at(15, "bc")}},
    };
    for (const auto& c : cases) {
        const Printed p = print({{"order6", c.text}, {"order7", c.text}});
        const qsizetype work = p.lines.indexOf(" Work Requested:");
        const qsizetype purpose = p.lines.indexOf(" Purpose:");
        ASSERT_GE(work, 0);
        ASSERT_GE(purpose, 0);
        // Takes just the lines between the two labels. Two blank lines follow the pieces, so 42
        // characters make four lines here.
        EXPECT_EQ(p.lines.mid(work + 1, purpose - work - 1), (c.pieces + QStringList{"", ""}))
            << c.text.size();
        EXPECT_EQ(p.lines.mid(purpose + 1), (c.pieces + QStringList{"", ""})) << c.text.size();
    }
}

}  // namespace
}  // namespace tolvern
