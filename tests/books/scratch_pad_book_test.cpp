// The Scratch Pad book's own rules: its title checks and look-ups, its list
// file, the note's width, where the focus goes, and its print-out.
#include "books/scratch_pad_book.h"

#include "books/book_table.h"
#include "platform/print_layout.h"
#include "tests/books/keyed_book_rules.h"

namespace tolvern {
namespace {

using test::KeyedBook;
using test::KeyRules;

// Describes the book to the shared key rules: which box is the key, which files it uses, its
// message texts and where the focus lands after each command. With duplicateAfterKey set, the key
// stands in front of the duplicate text, as in "IDEAS  Already In Use!", so that text starts with
// its two separating blanks.
const KeyedBook kScratchPad{
    .name = "ScratchPad",
    .definition = &scratchPadDefinition,
    .make = &makeBook<ScratchPadBook>,
    .key = "rich2",
    .other = "rich1",
    .dataFile = "idea.dat",
    .keyList = "scratch.lst",
    .required = "Must enter a Title!",
    .duplicate = "  Already In Use! You must choose another Title.",
    .duplicateAfterKey = true,
    .searchPrompt = "Enter Title",
    .searchTitle = "Search By Title",
    .focusAfterNew = "rich1",
    .focusAfterDelete = "rich1",
    .focusAfterSearch = "rich2",
    .focusAfterFind = "rich2",
};

// Runs each test of the shared suite once with this description; the tests below add what holds
// for this book alone.
INSTANTIATE_TEST_SUITE_P(ScratchPad, KeyRules, ::testing::Values(kScratchPad), test::keyedBookName);

// The book runs on the faulty file system from the start, which behaves normally until failPath is
// called. The stored helper reads through the real one, so a fault set for the book cannot disturb
// the check itself.
class ScratchPadTest : public ::testing::Test {
  protected:
    ScratchPadTest() : form(scratchPadDefinition()) {
        book = std::make_unique<ScratchPadBook>(form, platform, fs, folder.dir());
        book->load();
    }
    void add(const QString& title, const QString& text = {}) {
        form["rich2"] = title;
        form["rich1"] = text;
        book->dispatch("New");
    }
    BookRecord stored(int n) {
        DataFile f(PosixFileSystem::instance(), folder.path("idea.dat"));
        BookRecord r;
        f.read(n, r);
        return r;
    }

    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::FaultyFileSystem fs;
    test::MapForm form;
    std::unique_ptr<ScratchPadBook> book;
};

// Two notes and the empty record make 3. Last goes to that empty record here, whereas in Purchase
// Orders it stops at the last filled one.
TEST_F(ScratchPadTest, NewListsTheTitleAsTypedAndShowsAnEmptyNote) {
    add("Ideas", "Grease the\r\nconveyor");
    add(" Shop ", "");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(folder.read("scratch.lst"), QByteArray("Ideas\r\n Shop \r\n"));
    EXPECT_EQ(book->currentRecord(), 3);
    EXPECT_EQ(book->recordCount(), 3);
    EXPECT_EQ(form["rich1"], "");
    EXPECT_EQ(form["rich2"], "");
    EXPECT_EQ(form.focused, "rich1");
    book->dispatch("Last");
    EXPECT_EQ(book->currentRecord(), 3);
    // The line break is stored as two characters and counts towards the 3000 to which the note is
    // padded.
    EXPECT_EQ(stored(1).text("rich1"), QString("Grease the\r\nconveyor").leftJustified(3000));
    EXPECT_EQ(stored(3).text("rich2"), QString(50, u' '));
}

TEST_F(ScratchPadTest, ANoteLongerThanThreeThousandIsRefusedNotCut) {
    // 2990 + 16 = 3006, six over the limit. The first 3000 end in "0123456789", so a note cut
    // silently would be easy to tell from the full text, and exactly 3000 must be accepted.
    const QString text = QString(2990, u'n') + "0123456789ABCDEF";
    add("Long", text);
    EXPECT_EQ(platform.messageTexts(),
              QStringList{"The record was not saved: The note holds 3006 characters, a line "
                          "break counting two, and the record keeps 3000. Shorten it and save "
                          "again."});
    EXPECT_TRUE(folder.read("idea.dat").isEmpty()) << "nothing written";
    EXPECT_EQ(form["rich1"], text) << "what was typed stays";
    form["rich1"] = text.left(3000);
    book->dispatch("New");
    EXPECT_EQ(stored(1).text("rich1"), text.left(3000));
}

TEST_F(ScratchPadTest, ToolbarSearchThatCannotReadStillFocusesTheTitle) {
    add("Ideas");
    form.focused.clear();
    // The note is added before the fault is set, so only the search fails to read. It ends without
    // a message and stays on record 2, yet still moves the focus.
    fs.failPath("/idea.dat", FileErrorKind::Io);
    platform.inputs = {"ideas"};
    book->dispatch("Search");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(form.focused, "rich2");
    EXPECT_EQ(book->currentRecord(), 2);
}

TEST_F(ScratchPadTest, FindByKeyThatCannotReadEndsAtOnce) {
    add("Ideas");
    form.focused.clear();
    fs.failPath("/idea.dat", FileErrorKind::Io);
    // Unlike the toolbar search, this look-up leaves the focus alone when it cannot read.
    book->findByKey("rich2", "ideas");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(form.focused, "");
}

TEST_F(ScratchPadTest, FindByKeyOpensOnTheMatchAndSavesTheShownNote) {
    add("Ideas", "one");
    // After New the shown record is the empty second one. The draft has no title, but moving to
    // the match still saves it: the title is demanded by New, not by a move.
    form["rich1"] = "draft";
    book->findByKey("rich2", "IDEAS");
    EXPECT_EQ(form.shownInFront, 1);
    EXPECT_EQ(book->currentRecord(), 1);
    EXPECT_EQ(form["rich1"], "one");
    EXPECT_EQ(stored(2).text("rich1").trimmed(), "draft");
}

// Prints one note from a folder and form of its own. Problems come back as a one-line list such as
// "wrong font", so the caller's comparison fails and shows the reason together with the case's
// name.
QStringList printed(const QString& title, const QString& text) {
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    test::MapForm form(scratchPadDefinition());
    ScratchPadBook book(form, platform, PosixFileSystem::instance(), folder.dir());
    book.load();
    form["rich2"] = title;
    form["rich1"] = text;
    book.dispatch("Print");
    if (platform.printed.size() != 1) return {"no print-out"};
    const PrintDocument& doc = platform.printed[0];
    GridMetrics grid;
    const auto placed = layoutDocument(doc, grid);
    // The line comparison sees only text and columns, so the font is checked here on each placed
    // piece.
    for (const PlacedText& t : placed.front().items)
        if (t.font != PrintFont{"Arial", 12, true, false}) return {"wrong font"};
    const auto pages = renderGrid(doc);
    return pages.size() == 1 ? pages[0] : QStringList{"more than one page"};
}

QString zone(const QString& piece) {
    // Fourteen blanks put the piece at column 15.
    return QString(14, u' ') + piece;
}

// 95 characters split into 40, 40 and 15. Exactly 40 fill one piece and leave an empty one after
// it, and an empty note is that empty piece alone, so both end with an empty line.
TEST(ScratchPadPrint, PrintsTheTitleAndTheNoteInPiecesOfForty) {
    const QString a(40, u'a'), b(40, u'b'), c(15, u'c');
    const struct {
        const char* name;
        QString title;
        QString text;
        QStringList lines;
    } cases[] = {
        {"empty note", "Ideas", "", {"Title: Ideas", ""}},
        {"empty title", "", "x", {"Title:", zone("x")}},
        {"40 characters", "T", a, {"Title: T", zone(a), ""}},
        {"95 characters", "T", a + b + c, {"Title: T", zone(a), zone(b), zone(c)}},
    };
    for (const auto& k : cases) EXPECT_EQ(printed(k.title, k.text), k.lines) << k.name;
}

}  // namespace
}  // namespace tolvern
