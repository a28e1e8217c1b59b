// The Parts Inventory book's own rules: its checks, list lines, the
// minimum-quantity rule, its look-ups and its print-out.
#include "books/parts_book.h"

#include <gtest/gtest.h>

#include "platform/print_layout.h"
#include "store/data_file.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// Runs a real Parts book on a map in place of the window, over a temporary folder. The book is
// declared last and so is destroyed before the form, platform and folder it was built with.
class PartsTest : public ::testing::Test {
  protected:
    PartsTest() : form(partsDefinition()) {
        book =
            std::make_unique<PartsBook>(form, platform, PosixFileSystem::instance(), folder.dir());
        book->load();
    }
    // Without the last two arguments both quantity boxes are emptied, so nothing is left over from
    // an earlier part. Other boxes, such as Dealer, keep what the test put in them.
    void add(const QString& number, const QString& description, const QString& qty = {},
             const QString& min = {}) {
        form["Partnum"] = number;
        form["Description"] = description;
        form["qty"] = qty;
        // The minimum quantity is kept in the box called "dat".
        form["dat"] = min;
        book->dispatch("New");
    }

    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form;
    std::unique_ptr<PartsBook> book;
};

// The description and the part number are written as typed, blanks included: "Valve " keeps its
// last blank, and " P-1" makes two blanks after the label.
TEST_F(PartsTest, NewAppendsTheDescriptionAndTheSummaryBlock) {
    form["Dealer"] = "Grainger";
    form["te"] = "555-0100";
    add(" P-1", "Valve ");
    EXPECT_EQ(folder.read("parts.lst"), QByteArray("Valve \r\n"));
    EXPECT_EQ(folder.read("parts.mdl"),
              QByteArray("Part Number:  P-1\r\nDescription: Valve \r\nSupplier: Grainger\r\n"
                         "Telephone: 555-0100\r\n\r\n"));
    // Dealer is not set again, so the empty Supplier line shows that New cleared the boxes. An
    // empty value still leaves the blank behind its label.
    add("", "Pump");
    EXPECT_TRUE(
        folder.read("parts.mdl")
            .endsWith("Part Number: \r\nDescription: Pump\r\nSupplier: \r\nTelephone: \r\n\r\n"));
}

// The first row breaks two rules, a used part number and an empty description, and gets the
// message about the number alone. So the number is checked first and the first refusal ends New.
// Both keys are compared without regard to case and shown in capitals.
TEST_F(PartsTest, ChecksRefuseInTheirOrder) {
    add("P-1", "VALVE");
    const struct {
        const char* number;
        const char* description;
        const char* message;
    } cases[] = {
        {"p-1", "", "P-1  This Part Number already exists!\r\n"},
        {"P-2", "valve", "VALVE  Already In Use! You must choose another Description.\r\n"},
        {"P-2", "", "Must enter a description!\r\n"},
    };
    for (const auto& c : cases) {
        platform.messages.clear();
        const QByteArray before = folder.read("part.dat");
        add(c.number, c.description);
        EXPECT_EQ(platform.messages, (std::vector<test::ShownMessage>{{c.message, 0, "Tolvern"}}));
        EXPECT_EQ(folder.read("part.dat"), before) << "nothing written";
        EXPECT_EQ(folder.read("parts.lst"), QByteArray("VALVE\r\n"));
    }
}

TEST_F(PartsTest, KeysWithBlanksAndEmptyPartNumbers) {
    add("P-1", "Valve");
    add(" P-1", "Pump");  // the typed key is not trimmed: no match
    add("", "Hose");
    add("", "Belt");  // part numbers are not required
    EXPECT_TRUE(platform.messages.empty());
    // Four saved parts and the empty record behind them. The two empty part numbers did not count
    // as duplicates of each other.
    EXPECT_EQ(book->recordCount(), 5);
}

struct ReorderCase {
    // Also becomes part of the test's name, so it must be unique and hold letters, digits and
    // underscores only.
    const char* name;
    const char* qty;
    const char* min;
    const char* markerBefore;
    const char* markerAfter;
    bool appended;
};

// The inherited constructor has already loaded a book on this folder before the test body starts,
// so the test must write its record and then build a second book.
class Reorder : public PartsTest, public ::testing::WithParamInterface<ReorderCase> {};

TEST_P(Reorder, MarksAndListsPartsBelowTheirMinimum) {
    const ReorderCase& c = GetParam();
    {
        // The inner block closes the file before the new book opens it. Writing the record
        // directly lets the test choose the stored marker as well.
        DataFile f(PosixFileSystem::instance(), folder.path("part.dat"));
        BookRecord r;
        r.store("Partnum", "P-9");
        r.store("Description", "Bearing");
        r.store("qty", c.qty);
        r.store("dat", c.min);
        r.store("Od", c.markerBefore);
        f.write(1, r);
    }
    // Drops anything the first book may have shown, so that the messages compared below belong to
    // the second load.
    platform.messages.clear();
    book = std::make_unique<PartsBook>(form, platform, PosixFileSystem::instance(), folder.dir());
    book->load();  // the rule runs on record 1
    EXPECT_EQ(form["Od"], c.markerAfter);
    EXPECT_EQ(folder.read("order.txt"), c.appended ? QByteArray("P-9\r\n") : QByteArray());
    const std::vector<test::ShownMessage> expected =
        c.appended
            ? std::vector<test::ShownMessage>{{"This Item Has Been Added To Your Order List\r\n", 0,
                                               "Parts To Order"}}
            : std::vector<test::ShownMessage>{};
    EXPECT_EQ(platform.messages, expected);
}

// A part is listed when its quantity is below the minimum and it has no marker yet. 5 against 5 is
// not below and clears the marker, while an empty quantity leaves the marker alone. Halves round
// to the even number: 2.5 becomes 2, which is below 3, and 3.5 becomes 4, which is not below 4.
// Plain rounding up would miss the first, and cutting the decimals would wrongly list the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reorder,
    ::testing::Values(ReorderCase{"below", "3", "5", "", "****", true},
                      ReorderCase{"equal_clears", "5", "5", "****", "", false},
                      ReorderCase{"already_marked", "3", "5", "****", "****", false},
                      ReorderCase{"empty_quantity", "", "5", "****", "****", false},
                      ReorderCase{"letters", "lots", "5", "", "", false},
                      ReorderCase{"half_rounds_down_to_even", "2.5", "3", "", "****", true},
                      ReorderCase{"half_rounds_up_to_even", "3.5", "4", "", "", false},
                      ReorderCase{"out_of_range", "40000", "5", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The marker is what keeps a part from being listed twice, so it must survive leaving the record.
// Prev runs the rule on record 1 and sets the marker in the form, Next writes it to the file, and
// the second Prev finds it there and adds nothing.
TEST_F(PartsTest, MarkerIsSavedByNextAndNotAddedAgain) {
    add("P-1", "Valve", "3", "5");
    book->dispatch("First");  // First does not run the rule
    EXPECT_EQ(form["Od"], "");
    book->dispatch("Next");
    book->dispatch("Prev");  // the rule marks and lists the part
    EXPECT_EQ(form["Od"], "****");
    book->dispatch("Next");  // saves the marker
    book->dispatch("Prev");
    EXPECT_EQ(folder.read("order.txt"), QByteArray("P-1\r\n"));
    EXPECT_EQ(platform.messages.size(), 1u) << "only the first visit lists the part";
    // The buffer holds the field padded with blanks, hence the trim.
    EXPECT_EQ(book->recordBuffer().text("Od").trimmed(), "****");
}

// The search ignores case, replaces what was typed in the boxes with the record found, and puts
// the focus on the part number. A number that isn't found leaves the current record where it was.
TEST_F(PartsTest, ToolbarSearchFindsByPartNumber) {
    add("P-1", "Valve");
    add("P-2", "Pump");
    form["Description"] = "unsaved edit";
    platform.inputs = {"p-1"};
    book->dispatch("Search1");
    EXPECT_EQ(platform.inputPrompts.at(0).prompt, "Enter Part Number");
    EXPECT_EQ(platform.inputPrompts.at(0).title, "Search By Part Number");
    EXPECT_EQ(book->currentRecord(), 1);
    EXPECT_EQ(form["Description"], "Valve");
    EXPECT_EQ(form.focused, "Partnum");

    platform.inputs = {"x9"};
    book->dispatch("Search1");
    EXPECT_EQ(platform.messages.back(), (test::ShownMessage{"X9  NOT FOUND\r\n", 0, "Tolvern"}));
    EXPECT_EQ(book->currentRecord(), 1);
}

TEST_F(PartsTest, EmptySearchOnlyMovesTheFocus) {
    add("P-1", "Valve", "3", "5");
    platform.messages.clear();
    const QByteArray before = folder.read("part.dat");
    // Cleared so that the focus found afterwards must come from this search. No answer is
    // scripted, so the search gets an empty one.
    form.focused.clear();
    book->dispatch("Search1");
    EXPECT_EQ(form.focused, "Partnum");
    EXPECT_TRUE(platform.messages.empty()) << "the rule did not run";
    EXPECT_EQ(folder.read("part.dat"), before);
}

// Either key can be used, without regard to case. An empty key gives no move, and a key that isn't
// found gives its message in capitals.
TEST_F(PartsTest, SearchWindowLookUpsByDescriptionAndPartNumber) {
    add("P-1", "Valve");
    add("P-2", "Pump");
    book->findByKey("Description", "valve");
    EXPECT_EQ(book->currentRecord(), 1);
    book->findByKey("Partnum", "P-2");
    EXPECT_EQ(book->currentRecord(), 2);
    book->findByKey("Partnum", "");
    EXPECT_EQ(book->currentRecord(), 2);
    book->findByKey("Description", "Gone");
    EXPECT_EQ(platform.messageTexts().back(), "GONE  NOT FOUND\r\n");
    // One for each of the four look-ups, including the empty one and the one that found nothing.
    EXPECT_EQ(form.shownInFront, 4);
}

// Prints straight from the boxes, without a New before it.
TEST_F(PartsTest, PrintOut) {
    form["Partnum"] = "P-1";
    form["Description"] = "Valve";
    form["te"] = "555";
    form["Notes"] = QString(80, u'n');
    book->dispatch("Print");
    ASSERT_EQ(platform.printed.size(), 1u);
    EXPECT_EQ(platform.printed[0].currentFont(), (PrintFont{"Arial", 12, true, false}));
    const auto pages = renderGrid(platform.printed[0], 120, 200);
    ASSERT_EQ(pages.size(), 1u);
    QStringList expected;
    // The labels of empty boxes end in a blank that the rendered lines don't have, so it is
    // trimmed here and the leading blank is put back. Three blank lines follow each row.
    for (const QString& line :
         {QString(" Part number: P-1"), QString(" Description: Valve"), QString(" Supplier: "),
          QString(" Telephone:555"), QString(" Manufacturer: "), QString(" Telephone: "),
          QString(" Department: "), QString(" Machine #: ")})
        expected << line.trimmed().prepend(u' ') << ""
                 << ""
                 << "";
    // 80 characters of notes give two pieces of 40, indented by 14 blanks, and then an empty
    // piece, because the length divides evenly by 40.
    expected << "Notes:" << QString(14, u' ') + QString(40, u'n')
             << QString(14, u' ') + QString(40, u'n') << "";
    EXPECT_EQ(pages[0], expected);
}

TEST_F(PartsTest, EmptyNotesPrintOneEmptyPiece) {
    book->dispatch("Print");
    const QStringList page = renderGrid(platform.printed.at(0), 120, 200).at(0);
    // Compares from the label to the end of the page, so it also shows that nothing is printed
    // after the one empty piece.
    EXPECT_EQ(page.mid(page.indexOf("Notes:")), (QStringList{"Notes:", ""}));
}

}  // namespace
}  // namespace tolvern
