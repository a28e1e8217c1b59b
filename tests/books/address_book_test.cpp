// The Address Book's own rules: its key checks and look-ups, its two list
// files, Exit and its print-out.
#include "books/address_book.h"

#include <QRegularExpression>

#include "books/book_table.h"
#include "platform/print_layout.h"
#include "tests/books/keyed_book_rules.h"

namespace tolvern {
namespace {

using test::KeyedBook;
using test::KeyRules;

// These are the Address Book's answers to the shared key rules. With duplicateAfterKey false, the
// refusal of a used name is the duplicate text and a line end, without the name before it. The
// empty focusAfterFind means a look-up from outside leaves the focus alone, while the toolbar's
// own actions return it to Tet1.
const KeyedBook kAddressBook{
    .name = "AddressBook",
    .definition = &addressDefinition,
    .make = &makeBook<AddressBook>,
    .key = "Tet1",
    .other = "Tet2",
    .dataFile = "note.dat",
    .keyList = "mann.lst",
    .required = "Must enter a manufacturer's name!",
    .duplicate = "This manufacturer is already listed.",
    .duplicateAfterKey = false,
    .searchPrompt = "Enter Company Name",
    .searchTitle = "Search By Company Name",
    .focusAfterNew = "Tet1",
    .focusAfterDelete = "Tet1",
    .focusAfterSearch = "Tet1",
    .focusAfterFind = "",
};

// Each KeyRules test runs once with this book, and keyedBookName puts "AddressBook" at the end of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Address, KeyRules, ::testing::Values(kAddressBook), test::keyedBookName);

class AddressTest : public ::testing::Test {
  protected:
    AddressTest() : form(addressDefinition()) { reopen(); }
    // Builds a new book over the same folder and form, so it sees what is on disk at that moment.
    // A test that prepares note.dat by hand must call this afterwards, since the constructor has
    // already loaded a book.
    void reopen() {
        book = std::make_unique<AddressBook>(form, platform, fs, folder.dir());
        book->load();
    }
    // Only the form changes; nothing reaches a file until New is dispatched. Boxes that are not
    // named keep what they held.
    void fill(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (auto [m, v] : values) form[m] = QString::fromUtf8(v);
    }

    // The book is given references to the members above it, so it is declared last and destroyed
    // first.
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::FaultyFileSystem fs;
    test::MapForm form;
    std::unique_ptr<AddressBook> book;
};

// New leaves the form empty, which is why Baldor has no telephone although the record before it
// had one. Its empty line keeps man.lst at two lines a record. Both lists keep typed blanks and
// hold one byte a character: é is written as E9 and Ö as D6.
TEST_F(AddressTest, NewListsNameAndTelephoneThenTheName) {
    fill({{"Tet1", " Acme Bearings"}, {"Tet9", "555-0100 "}});
    book->dispatch("New");
    fill({{"Tet1", "Baldor"}});  // no telephone: its line is empty
    book->dispatch("New");
    fill({{"Tet1", "Café Ölwerk"}, {"Tet9", "+49 30"}});
    book->dispatch("New");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(
        folder.read("man.lst"),
        QByteArray(" Acme Bearings\r\n555-0100 \r\nBaldor\r\n\r\nCaf\xe9 \xd6lwerk\r\n+49 30\r\n"));
    EXPECT_EQ(folder.read("mann.lst"),
              QByteArray(" Acme Bearings\r\nBaldor\r\nCaf\xe9 \xd6lwerk\r\n"));
    // Three saved companies and the empty record at the end.
    EXPECT_EQ(book->recordCount(), 4);
}

TEST_F(AddressTest, TheSummaryListIsWrittenFirst) {
    // A summary list that cannot be written stops New before the key list
    // and before the record is saved.
    fs.failPath("/man.lst", FileErrorKind::Permission);
    fill({{"Tet1", "Acme"}, {"Tet9", "555"}});
    book->dispatch("New");
    EXPECT_FALSE(folder.exists("mann.lst"));
    EXPECT_EQ(folder.read("note.dat"), QByteArray());
    // The count is 1 although note.dat has no bytes: the empty record being shown is counted
    // before it is stored.
    EXPECT_EQ(book->recordCount(), 1);
    EXPECT_EQ(platform.messages, test::notSaved("permission was denied"));

    // A key list that cannot be written takes back the summary lines that
    // came before: no list names a record that was not saved.
    fs.reset();
    // The earlier failure was reset first, so this New gets past man.lst and fails one step later.
    // The refused New left the form filled, so nothing needs typing again.
    fs.failPath("/mann.lst", FileErrorKind::Permission);
    book->dispatch("New");
    // Taking back the lines removes a list that this New had created; it does not leave an empty
    // file.
    EXPECT_FALSE(folder.exists("man.lst"));
    EXPECT_EQ(folder.read("note.dat"), QByteArray());
    EXPECT_EQ(form["Tet1"], "Acme") << "the form keeps what was typed";
}

TEST_F(AddressTest, NewSavesTheTwelveBoxesAndLeavesOtherBooksMembers) {
    {
        // Partnum is not one of the Address Book's boxes. It is stored first, and the file is
        // closed by the end of the block, so that the reopened book loads a record that already
        // holds it.
        DataFile f(PosixFileSystem::instance(), folder.path("note.dat"));
        BookRecord r;
        r.store("Partnum", "kept");
        f.write(1, r);
    }
    reopen();
    for (int i = 1; i <= 12; ++i) form.fields[QString("Tet%1").arg(i)] = QString("v%1").arg(i);
    book->dispatch("New");
    DataFile f(PosixFileSystem::instance(), folder.path("note.dat"));
    BookRecord saved, empty;
    f.read(1, saved);
    f.read(2, empty);
    for (int i = 1; i <= 12; ++i) {
        const std::string m = "Tet" + std::to_string(i);
        // Members are stored 50 characters wide: "v1" is followed by 48 blanks, and a blank box is
        // 50 blanks.
        EXPECT_EQ(saved.text(m), QString("v%1").arg(i).leftJustified(50)) << m;
        EXPECT_EQ(empty.text(m), QString(50, u' ')) << m;
    }
    EXPECT_EQ(saved.text("Partnum").trimmed(), "kept");
    // The new empty record carries Partnum too; only the twelve boxes are blanked in it.
    EXPECT_EQ(empty.text("Partnum").trimmed(), "kept");
    EXPECT_EQ(f.recordCount(), 2);
}

TEST_F(AddressTest, FindByKeyWithAnEmptyKeyOnlyShowsTheWindow) {
    fill({{"Tet1", "Acme"}});
    book->dispatch("New");
    form["Tet2"] = "unsaved";
    form.focused = "Tet5";
    // New moved on to record 2, the empty one. The typed text and the focus show that the call
    // neither reloads the form nor moves the focus.
    book->findByKey("Tet1", "");
    EXPECT_EQ(form.shownInFront, 1);
    EXPECT_EQ(book->currentRecord(), 2);
    EXPECT_EQ(form["Tet2"], "unsaved");
    EXPECT_EQ(form.focused, "Tet5");
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(AddressTest, ExitClosesTheDataFileAndTheWindow) {
    book->dispatch("Exit");
    EXPECT_FALSE(book->isOpen());
    EXPECT_TRUE(form.closed);
}

// Prints the given boxes through a book of its own and returns the rows of the single page. Any
// other outcome comes back as a one-line list, so the caller's comparison fails with the reason in
// its output.
QStringList printed(const test::MapForm& values) {
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form = values;
    AddressBook book(form, platform, PosixFileSystem::instance(), folder.dir());
    book.load();
    // Set after load(), so nothing that load() puts into the boxes can replace the values to be
    // printed.
    form.fields = values.fields;  // printed as shown, saved or not
    book.dispatch("Print");
    if (platform.printed.size() != 1) return {"no print-out"};
    const auto pages = renderGrid(platform.printed[0]);
    return pages.size() == 1 ? pages[0] : QStringList{"more than one page"};
}

// Columns count from 1. "City: Akron" is 11 characters and 8 blanks fill it to 19, so State starts
// at 20; "Country: USA" is 12 and takes 7.
TEST(AddressPrint, PrintsEveryBoxWithStateAndZipAtColumnTwenty) {
    test::MapForm form(addressDefinition());
    const char* values[] = {
        "Acme", "Bob Ray", "1 Main St", "Suite 2",  "Akron",          "OH",
        "USA",  "44301",   "555-0100",  "555-0101", "b@acme.example", "acme.example"};
    for (int i = 0; i < 12; ++i) form.fields[QString("Tet%1").arg(i + 1)] = values[i];
    EXPECT_EQ(printed(form), (QStringList{
                                 "",
                                 "Company Name: Acme",
                                 "",
                                 "Contact: Bob Ray",
                                 "",
                                 "Address: 1 Main St",
                                 "          Suite 2",
                                 "",
                                 "City: Akron        State: OH",
                                 "",
                                 "",
                                 "Country: USA       Zip: 44301",
                                 "",
                                 "",
                                 "Telephone: 555-0100",
                                 "",
                                 "Fax: 555-0101",
                                 "",
                                 "Email Address: b@acme.example",
                                 "",
                                 "Internet Address: acme.example",
                             }));
}

// A city of 14 characters ends at column 20, where State would start, so State moves down behind
// 19 blanks. The two empty rows still follow it, and the page grows by one row.
TEST(AddressPrint, LongCityPushesStateToColumnTwentyOfTheNextLine) {
    test::MapForm form(addressDefinition());
    const struct {
        const char* city;
        QStringList rows;  // the City row and what follows up to Country
    } cases[] = {
        // "City: " and 13 characters end at column 19: State still fits.
        {"Grand Rapids1", {"City: Grand Rapids1State: MI", "", ""}},
        {"Grand Rapids12", {"City: Grand Rapids12", "                   State: MI", "", ""}},
        {"", {"City:              State: MI", "", ""}},
    };
    for (const auto& c : cases) {
        // Replacing the whole map drops the boxes of the case before.
        form.fields = {{"Tet5", c.city}, {"Tet6", "MI"}};
        const QStringList page = printed(form);
        // The search matches whole rows, so the pattern needs its ".*" to accept what follows the
        // label.
        const qsizetype at = page.indexOf(QRegularExpression("^City:.*"));
        ASSERT_GE(at, 0) << c.city;
        EXPECT_EQ(page.mid(at, c.rows.size()), c.rows) << c.city;
        // value() gives an empty string past the end, so a page that is too short fails the
        // comparison instead of stopping the run.
        EXPECT_EQ(page.value(at + c.rows.size()), "Country:           Zip:") << c.city;
    }
}

TEST(AddressPrint, EmptyBoxesStillPrintEveryLabel) {
    test::MapForm form(addressDefinition());
    const QStringList page = printed(form);
    // The full print-out above has 21 rows as well: an empty box never shortens the page.
    EXPECT_EQ(page.size(), 21);
    EXPECT_EQ(page.value(1), "Company Name:");
    EXPECT_EQ(page.value(6), "");  // the second address line: ten blanks, trimmed
    EXPECT_EQ(page.value(20), "Internet Address:");
}

TEST(AddressPrint, UsesArialBoldUnderlinedAtTwelvePoints) {
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form(addressDefinition());
    AddressBook book(form, platform, PosixFileSystem::instance(), folder.dir());
    form["Tet1"] = "Acme";
    book.dispatch("Print");
    ASSERT_EQ(platform.printed.size(), 1u);
    GridMetrics grid;
    // The laid-out pieces are checked here because the text rows used by the other print tests
    // carry no font.
    const auto pages = layoutDocument(platform.printed[0], grid);
    ASSERT_FALSE(pages.empty());
    for (const PlacedText& t : pages[0].items) {
        if (t.text.trimmed().isEmpty()) continue;
        EXPECT_EQ(t.font, (PrintFont{"Arial", 12, true, true})) << t.text.toStdString();
    }
}

}  // namespace
}  // namespace tolvern
