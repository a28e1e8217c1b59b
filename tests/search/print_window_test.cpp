// The Print window offscreen, opened through the frame: it shows a summary
// list and prints the file as it stands, one printed line per line.
#include "search/print_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <stdexcept>

#include "app/main_window.h"
#include "platform/print_layout.h"
#include "tests/search/window_checks.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// The printed document's text, one entry per line it ends.
QStringList printedLines(const PrintDocument& doc) {
    // The list starts with one open, empty entry. Text ops add to the entry at the end and a
    // LineEnd closes it by opening another, so the texts "P-" and "1" before one LineEnd make the
    // single entry "P-1".
    QStringList lines{QString()};
    for (const PrintOp& op : doc.ops()) {
        if (const auto* t = std::get_if<print_op::Text>(&op)) lines.back() += t->text;
        if (std::holds_alternative<print_op::LineEnd>(op)) lines.append(QString());
    }
    // Takes off the entry left open after the last LineEnd: {"P-1", ""} becomes {"P-1"}. The
    // result has as many entries as the document has LineEnd ops, and text after the last of them
    // is not reported.
    lines.removeLast();
    return lines;
}

class PrintWindowTest : public ::testing::Test {
  protected:
    // The frame gets the real file system on the test's own folder, so what a test writes there is
    // what the window reads.
    PrintWindowTest() : frame(platform, PosixFileSystem::instance(), folder.dir()) {}
    ~PrintWindowTest() override {
        // A test may have closed the window already; the registry then gives null and there is
        // nothing to close.
        if (QWidget* w = frame.registry().window("Form11")) w->close();
        // No event loop runs here that would carry out a deleteLater, so posted deletes are run by
        // hand while the frame and the platform still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Goes through the frame's dispatch rather than constructing the window, so the command name
    // and the registry name are tested too. The result is null when nothing of this type stands
    // under "Form11".
    PrintWindow* openPrint() {
        frame.dispatch("Print");
        return qobject_cast<PrintWindow*>(frame.registry().window("Form11"));
    }
    // Finds a control by its object name and type and gives null if there is none. The helpers
    // choose and print use the result at once, so the control must exist.
    template <class T>
    static T* child(QWidget* w, const char* name) {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    // QAbstractButton::click() acts as a press on the option but sends no mouse event and does not
    // itself move the focus.
    static void choose(QWidget* w, const char* option) { child<QRadioButton>(w, option)->click(); }
    static void print(QWidget* w) {
        QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
    }

    // Members are built in this order and destroyed in reverse: the frame takes the folder's path
    // and the platform, so both must stand before it and outlast it.
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    MainWindow frame;
};

TEST_F(PrintWindowTest, ControlsCaptionsAndWindowKind) {
    PrintWindow* w = openPrint();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName(), "Form11");
    EXPECT_EQ(w->windowTitle(), "Print");
    test::expectFixedCentredWindow(w);
    ASSERT_TRUE(child<QAbstractItemView>(w, "List1"));
    EXPECT_EQ(child<QAbstractItemView>(w, "List1")->model()->rowCount(), 0);

    const char* options[][2] = {{"Option1", "Parts  List"},
                                {"Option2", "Parts To Order List"},
                                {"Option3", "Manufacturer's"},
                                {"Option4", "Machine Records"}};
    // Starting at -1 lets the first option stand at y 0; after that each option must be strictly
    // lower than the one before.
    int lastY = -1;
    for (const auto& o : options) {
        auto* option = child<QRadioButton>(w, o[0]);
        ASSERT_TRUE(option) << o[0];
        EXPECT_EQ(option->text(), o[1]);
        EXPECT_FALSE(option->isChecked());
        EXPECT_GT(option->y(), lastY);
        lastY = option->y();
    }
    auto* printButton = child<QPushButton>(w, "Command2");
    auto* exitButton = child<QPushButton>(w, "Command1");
    ASSERT_TRUE(printButton && exitButton);
    EXPECT_EQ(printButton->text(), "&Print");
    EXPECT_EQ(exitButton->text(), "E&xit");
    EXPECT_TRUE(printButton->font().bold());
    EXPECT_TRUE(exitButton->font().bold());
    EXPECT_LT(printButton->x(), exitButton->x());

    QTest::mouseClick(exitButton, Qt::LeftButton);
    // Run before the registry is asked, so the check holds whether a window is dropped from it on
    // closing or on being destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frame.registry().window("Form11"));
}

TEST_F(PrintWindowTest, PartsListPrintsBlocksExactlyAsStored) {
    const QStringList block = {"Part Number: P-100",
                               "Description: Bearing 6204",
                               "Supplier: Acme",
                               "Telephone: 555-0101",
                               "",
                               "Part Number: ",
                               "Description: Seal",
                               "Supplier: ",
                               "Telephone: ",
                               ""};
    // Joining ten entries gives nine line ends and the one added here ends the tenth, a blank
    // line. The file therefore holds exactly ten lines, and the list must not show an eleventh.
    folder.write("parts.mdl", block.join("\r\n").toLatin1() + "\r\n");
    PrintWindow* w = openPrint();
    choose(w, "Option1");
    EXPECT_EQ(w->listLines(), block);
    print(w);
    // An ASSERT, because the next line indexes the first document.
    ASSERT_EQ(platform.printed.size(), 1u);
    const PrintDocument& doc = platform.printed[0];
    EXPECT_FALSE(doc.hasFont());  // the printer's current font serves
    EXPECT_EQ(printedLines(doc), block);
    QStringList shown;  // the grid drops trailing blanks
    // The loop takes a copy of the line because remove() changes the string in place: "Supplier: "
    // becomes "Supplier:", while block keeps its blank for the comparisons above.
    for (QString line : block) shown << line.remove(QRegularExpression(" +$"));
    const auto pages = renderGrid(doc);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], shown);
}

TEST_F(PrintWindowTest, ManufacturersOnAlternateLines) {
    // Names and telephone numbers alternate, and Acme has an empty number. Its blank line must
    // stay, or the names after it would move to the wrong alternate lines.
    const QByteArray man = "Zeta Pumps\r\n555-0101\r\nAcme\r\n\r\nMoto Parts\r\n555-0199\r\n";
    folder.write("man.lst", man);
    PrintWindow* w = openPrint();
    choose(w, "Option3");
    const QStringList lines = {"Zeta Pumps", "555-0101", "Acme", "", "Moto Parts", "555-0199"};
    EXPECT_EQ(w->listLines(), lines);
    print(w);
    ASSERT_EQ(platform.printed.size(), 1u);
    EXPECT_EQ(renderGrid(platform.printed[0]), std::vector<QStringList>{lines});
    // Printing reads the list and must leave its bytes as they were.
    EXPECT_EQ(folder.read("man.lst"), man);
}

TEST_F(PrintWindowTest, LastLineWithoutLineEndShowsAndPrints) {
    folder.write("order.txt", "P-1\r\nP-2");
    PrintWindow* w = openPrint();
    choose(w, "Option2");
    EXPECT_EQ(w->listLines(), (QStringList{"P-1", "P-2"}));
    print(w);
    ASSERT_EQ(platform.printed.size(), 1u);
    EXPECT_EQ(renderGrid(platform.printed[0]), (std::vector<QStringList>{{"P-1", "P-2"}}));
}

TEST_F(PrintWindowTest, PrintReadsTheFileAfreshEachTime) {
    folder.write("order.txt", "P-1\r\n");
    PrintWindow* w = openPrint();
    choose(w, "Option2");
    // The file grows after the list was loaded. Both print-outs must have two lines, which shows
    // that printing takes the text from the file and not from the list's one entry.
    folder.write("order.txt", "P-1\r\nP-2\r\n");
    print(w);
    print(w);
    ASSERT_EQ(platform.printed.size(), 2u);
    for (const PrintDocument& doc : platform.printed)
        EXPECT_EQ(printedLines(doc), (QStringList{"P-1", "P-2"}));
    EXPECT_EQ(w->listLines(), QStringList{"P-1"});  // the list is not reloaded
}

TEST_F(PrintWindowTest, MachineRecordsEmptiesTheListUntilChosenAgain) {
    folder.write("rec.lst", "Department:  Press\r\nMachine Name:  P4\r\n\r\n");
    PrintWindow* w = openPrint();
    choose(w, "Option4");
    ASSERT_EQ(w->listLines().size(), 3);
    print(w);
    EXPECT_EQ(w->listLines(), QStringList{});
    ASSERT_EQ(platform.printed.size(), 1u);
    EXPECT_EQ(printedLines(platform.printed[0]),
              (QStringList{"Department:  Press", "Machine Name:  P4", ""}));
    // The list is empty now but the option is still chosen, so a second print-out comes from the
    // file again.
    print(w);
    EXPECT_EQ(platform.printed.size(), 2u);
    EXPECT_EQ(w->listLines(), QStringList{});
    // Goes by way of another option so that choosing Option4 is a change of choice again, which is
    // what refills the list.
    choose(w, "Option1");
    choose(w, "Option4");
    EXPECT_EQ(w->listLines().size(), 3);
}

TEST_F(PrintWindowTest, NothingPrintsWithoutOptionOrWithMissingOrEmptyFile) {
    PrintWindow* w = openPrint();
    print(w);              // no option
    choose(w, "Option1");  // parts.mdl is missing
    print(w);
    folder.write("order.txt", "");
    choose(w, "Option2");
    print(w);
    // Checked once for the three attempts above: no option, no file, and a file of no bytes. None
    // may print, show a message or leave an entry in the list.
    EXPECT_TRUE(platform.printed.empty());
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(w->listLines().isEmpty());
}

TEST_F(PrintWindowTest, ChoosingDoesNotMoveTheFocus) {
    folder.write("order.txt", "P-1\r\n");
    PrintWindow* w = openPrint();
    auto* option = child<QRadioButton>(w, "Option2");
    w->activateWindow();
    // QApplication::focusWidget() names a widget only while one of the application's windows is
    // active, so the test waits for that first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 60000));
    option->setFocus(Qt::TabFocusReason);
    // click() leaves the focus alone, so if it moved, the window's own handling of the choice
    // moved it.
    option->click();
    EXPECT_EQ(QApplication::focusWidget(), option);
}

TEST_F(PrintWindowTest, LongLineWrapsAtTheRightMargin) {
    const QString wide(150, u'w');
    folder.write("order.txt", wide.toLatin1() + "\r\nnext\r\n");
    PrintWindow* w = openPrint();
    choose(w, "Option2");
    print(w);
    ASSERT_EQ(platform.printed.size(), 1u);
    // At 120 columns the 150 characters break into 120 and 30, and "next" still starts a line of
    // its own.
    EXPECT_EQ(renderGrid(platform.printed[0], 120),
              (std::vector<QStringList>{{wide.left(120), wide.mid(120), "next"}}));
}

// Stands in for a printer that fails on starting: it takes the document, counts the attempt and
// throws.
class FailingPrinter : public test::ScriptedPlatform {
  public:
    using ScriptedPlatform::print;
    void print(QObject*, const PrintDocument&) override {
        // Counted before the throw, so the test can tell a print that failed from one that was not
        // tried.
        ++attempts;
        throw PrintError("the printer cannot start");
    }
    int attempts = 0;
};

// Not a PrintWindowTest, since that fixture holds a ScriptedPlatform. The window is built directly
// and is not shown; click() works on it all the same. An exception escaping the button's handler
// would not leave the test passing with one attempt and no message.
TEST(PrintWindowFailure, APrinterFailureEndsSilently) {
    test::TempFolder folder;
    FailingPrinter platform;
    folder.write("order.txt", "P-1\r\n");
    PrintWindow w(platform, PosixFileSystem::instance(), folder.dir());
    w.findChild<QRadioButton*>("Option2")->click();
    w.findChild<QPushButton*>("Command2")->click();
    EXPECT_EQ(platform.attempts, 1);
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(PrintWindowTest, AFortyMegabyteLineIsListedCut) {
    const QByteArray longLine(40 << 20, 'w');
    folder.write("rec.lst", "Department:  A\r\n" + longLine + "\r\n\r\n");
    PrintWindow* w = openPrint();
    choose(w, "Option4");
    // Renders the window off the screen, which makes the view lay out and paint its rows, the line
    // of 41,943,040 characters among them.
    w->grab();
    auto* l = child<QAbstractItemView>(w, "List1");
    ASSERT_EQ(l->model()->rowCount(), 3);
    const QString shown = l->model()->index(1, 0).data().toString();
    EXPECT_TRUE(shown.startsWith("www"));
    EXPECT_LE(shown.size(), 2001);
    // The blank line after the long one is still a row of its own, so cutting the shown text loses
    // nothing that follows.
    EXPECT_EQ(l->model()->index(2, 0).data().toString(), "");
}

// The print-out read from the file in chunks gives the lines, pieces and
// count of the print-out of the whole file's bytes, wherever a line or its
// line end falls across a chunk.
TEST(ListFilePrint, ChunkedReadPrintsAsTheWholeBytes) {
    // What one set of pieces gives when run: the lines of its documents in order, the done value
    // that came with each document, the total, and whether there was anything to run.
    struct Run {
        QStringList lines;
        std::vector<qint64> done;
        qint64 total = 0;
        bool prints = false;
    };
    const auto run = [](const PrintPieces& pieces) {
        Run r;
        r.total = pieces.total;
        r.prints = bool(pieces.make);
        // An empty make stands for nothing to print and must not be called.
        if (!pieces.make) return r;
        // The sink is called with one document at a time. Lines are joined over the pieces, so
        // where the pieces were cut shows in the done values, which are compared as well.
        pieces.make([&](const PrintDocument& doc, qint64 done) {
            r.lines += printedLines(doc);
            r.done.push_back(done);
        });
        return r;
    };
    constexpr qsizetype kMiB = qsizetype(1) << 20;
    const auto filled = [](qsizetype n) {
        QByteArray b;
        b.reserve(n);
        // Letters with a lone CR at index 60, 121 and so on, every 61st byte, so the filler has
        // carriage returns without a line feed well inside the chunk too.
        for (qsizetype i = 0; i < n; ++i) b.append(i % 61 == 60 ? '\r' : char('a' + i % 26));
        return b;
    };
    // The sizes put line ends around 1 MiB. filled(kMiB - 1) leaves one byte of the first MiB, so
    // the CR falls at offset 1,048,575 and the LF at 1,048,576. With filled(kMiB - 5), "longe"
    // stands before the boundary and "r line" after it. The 4,500 short lines take 27,000 bytes
    // and stay far below it.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"one line", "P-1\r\n"},
        {"no line end at the end", "a\r\nb"},
        {"lone carriage returns and a lone line feed", "a\rb\n c\r\r\n\r"},
        {"CR LF across a chunk", filled(kMiB - 1) + "\r\nnext\r\n"},
        {"CR at the chunk's end, text after", filled(kMiB - 1) + "\rnext"},
        {"a line running over two chunks", filled(kMiB - 5) + "longer line\r\nlast"},
        {"a line longer than a chunk", QByteArray(3 * kMiB, 'w') + "\r\nend\r\n"},
        {"thousands of lines", QByteArray("line\r\n").repeated(4500)},
        {"empty", ""},
    };
    for (const auto& [what, bytes] : cases) {
        test::TempFolder folder;
        folder.write("rec.lst", bytes);
        const Run whole = run(listPrintPieces("Print", bytes));
        const Run chunked = run(listFilePrintPieces(PosixFileSystem::instance(), "Print",
                                                    folder.dir().filePath("rec.lst")));
        EXPECT_EQ(chunked.prints, !bytes.isEmpty()) << what;
        // An empty list has no make, so there are no lines or counts to compare.
        if (bytes.isEmpty()) continue;
        EXPECT_EQ(chunked.total, whole.total) << what;
        EXPECT_EQ(chunked.lines, whole.lines) << what;
        EXPECT_EQ(chunked.done, whole.done) << what;
    }
    // A missing list prints nothing.
    test::TempFolder empty;
    EXPECT_FALSE(run(listFilePrintPieces(PosixFileSystem::instance(), "Print",
                                         empty.dir().filePath("rec.lst")))
                     .prints);
}

}  // namespace
}  // namespace tolvern
