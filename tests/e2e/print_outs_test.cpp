// Every print-out (the six books, the Print window's four lists, the reorder
// report) painted to PDF on A4 and on Letter in the default page layout, and
// read back with pdftotext: nothing stands outside the half-inch margins, long
// texts break between words, the Work Orders number and the Purchase Orders
// "Unit Cost" stay whole on their line. The PDFs stay beside the build files
// for looking at (pdftoppm).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <cmath>
#include <map>

#include "app/main_window.h"
#include "books/parts_book.h"
#include "platform/qt/painter_surface.h"
#include "reports/reorder_report.h"
#include "tests/reliability/core_books.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

constexpr double kMargin = 36;      // 12.7 mm in points
// Widens the allowed area on each side: on Letter a word may start at 35.5 points and end at 612 -
// 36 + 0.5 = 576.5.
constexpr double kTolerance = 0.5;  // pdftotext rounds and pads its boxes a little

// One word as pdftotext reports it, in points from the page's top left corner. The y values grow
// downwards, so of two words the one with the smaller yMin stands higher.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};
struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;
};

// Runs pdftotext with its output sent to standard output ("-") and rebuilds pages and words from
// the tags. If the program doesn't start, the result is an empty vector rather than an error, so
// callers check the page count or look for words they expect.
std::vector<Page> pagesOf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // One pattern with two alternatives keeps page and word tags in document order. Groups 1 and 2
    // belong to a page tag, groups 3 to 7 to a word. The text is taken as it stands in the markup,
    // so an "&" would arrive as "&amp;amp;"; words the tests look up must not need such decoding.
    static const QRegularExpression item(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" )re"
                       R"re(yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Page> pages;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Group 1 is empty when the word alternative matched. A page tag opens a new page, and the
        // words that follow go to the newest page until the next such tag.
        if (!m.captured(1).isEmpty()) {
            pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        } else if (!pages.empty()) {
            // The text is the last group but the first member of Word, hence 7 before 3 to 6.
            pages.back().words.push_back({m.captured(7), m.captured(3).toDouble(),
                                          m.captured(4).toDouble(), m.captured(5).toDouble(),
                                          m.captured(6).toDouble()});
        }
    }
    return pages;
}

// Returns the first word equal to the whole text, in pdftotext's order, or null. "Date" does not
// find "Date:", and a word broken over two lines is not found at all. The pointer leads into
// page.words, so it holds only as long as the page does.
const Word* find(const Page& page, const QString& text) {
    for (const Word& w : page.words)
        if (w.text == text) return &w;
    return nullptr;
}

// A sample of each book, with texts long enough to reach the right margin.
const std::map<QString, QHash<QString, QString>>& bookSamples() {
    // The outer keys must equal the names in kBooks, because at() throws on an unknown one. The
    // tests depend on the wording: "Keep", "Fit", "Pump" and "Seals" are first words whose columns
    // are checked, and the expected titles repeat several values. The Parts record must also stay
    // below its minimum, as the reorder report is expected to have exactly one line.
    static const std::map<QString, QHash<QString, QString>> samples = {
        {"Parts",
         {{"Partnum", "P-100"},
          {"Description", "Gate valve, 2 in. bronze, threaded, for the boiler feed line"},
          {"Dealer", "Harbor Industrial Supply Company of the Eastern Seaboard"},
          {"te", "555-0100"},
          {"Supply", "Acme Valves"},
          {"te2", "555-0199"},
          {"manum", "Boiler room"},
          {"mnum", "B-7"},
          {"qty", "2"},
          {"dat", "5"},
          {"Notes",
           "Keep two spare seals for every valve on the boiler line; order them "
           "before the autumn shutdown."}}},
        {"Address",
         {{"Tet1", "Harbor Industrial Supply Company"},
          {"Tet2", "Dana Whitfield, inside sales"},
          {"Tet3", "1200 Waterfront Industrial Parkway, Building 7"},
          {"Tet4", "Loading dock C, rear entrance"},
          {"Tet5", "Bridgeport"},
          {"Tet6", "CT"},
          {"Tet7", "USA"},
          {"Tet8", "06604"},
          {"Tet9", "555-0100"},
          {"Tet10", "555-0101"},
          {"Tet11", "orders@harbor-industrial-supply.example"},
          {"Tet12", "https://www.harbor-industrial-supply.example/catalogue/valves"}}},
        {"PurchaseOrders",
         {{"Text1", " Dec 20 2026"},
          {"Text2", "PO-4711"},
          {"Text3", "Harbor Industrial Supply"},
          {"Text4", "Harbor Industrial Supply Company of the Eastern Seaboard"},
          {"Text5", "555-0100"},
          {"Text6", "Dana Whitfield"},
          {"Text7", "Jan 8 2027"},
          {"Text8", "Ground freight"},
          {"Text65", "Maintenance Department"},
          {"Text58", "Plant 2, 400 Mill Road"},
          {"Text59", "Dayton OH 45402"},
          {"Text12", "2"},
          {"Text20",
           "V-100 Gate valve, 2 in. bronze, threaded ends, 200 psi WOG, for the boiler "
           "feed line"},
          {"Text28", "1,234.50"},
          {"Text13", "12"},
          {"Text21", "S-7 Seal kit"},
          {"Text29", "18.75"},
          {"Text57", "J. Doe"},
          {"Text61",
           "The boiler feed valves leak at the stem; the spares run out before the "
           "autumn shutdown."}}},
        {"MachineRecords",
         {{"rec1", "Boiler room"},
          {"rec2", "Feed pump 2, Grundfos CR 10-06"},
          {"rec3", "Tom Kowalski"},
          {"rec4", " Dec 20 2026"},
          {"rec5", "7:30"},
          {"rec6", "11:15"},
          {"rec7", "3 h 45 min"},
          {"rec8", "Pump lost pressure; the mechanical seal leaked at the shaft."},
          {"rec9", "Replaced the seal and the worn coupling insert."},
          {"rec10", "Drained, changed seal, aligned coupling, ran for one hour."},
          {"rec11", "R-311"}}},
        {"WorkOrders",
         {{"order1", "WO-2001"},
          {"order2", "Ann Becker"},
          {"order3", "Press shop"},
          {"order4", "Dec 20 2026"},
          {"order5", "Jan 8 2027"},
          {"order6", "Fit a guard over the flywheel of press 4 and check the two-hand control."},
          {"order7", "Safety inspection found the flywheel open on the operator side."},
          {"order8", "Tom Kowalski"},
          {"order9", ""}}},
        {"ScratchPad",
         {{"rich2", "Spare parts for the autumn shutdown"},
          {"rich1",
           "Seals for the feed pumps, gaskets for the boiler doors, two gate valves, "
           "belts for the air handlers."}}},
    };
    return samples;
}

// A document with the name that leads back to its sample, such as "Parts", or tells which option
// made it, such as "PrintWindow-Option2". The name also becomes part of the PDF's file name.
struct PrintOut {
    QString name;
    PrintDocument doc;
};

// Collects the print-outs, paints them and leaves the reading back to pagesOf. The folder and the
// scripted platform are new for each test, and the helpers share them: the books write the files
// that the Print window and the reorder report read, so bookPrintOuts has to run before
// listPrintOuts or buildReorderReport.
class PrintOutsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            skipReason_ = "pdftotext is missing (poppler-utils)";
    }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a machine without the tool reports
        // skipped tests instead of empty pages. This holds for the test of the titles too, though
        // it paints nothing.
        if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    }

    // Each book's print-out, after New has written its record and list lines.
    std::vector<PrintOut> bookPrintOuts() {
        // The result follows the order of kBooks, and the test of the titles compares against that
        // order.
        std::vector<PrintOut> outs;
        for (const test::BookCase& b : test::kBooks) {
            test::MapForm form(b.definition());
            auto book = b.make(form, platform_, PosixFileSystem::instance(), folder_.dir());
            book->load();
            // Set after load, and as a whole, so nothing that loading put into the form is left
            // among the sample's values.
            form.fields = bookSamples().at(QString::fromLatin1(b.name));
            // The print-out is taken while the form still holds the sample, so it does not depend
            // on what New does to the form afterwards. New is dispatched for the sake of the files
            // it leaves in the folder.
            outs.push_back({QString::fromLatin1(b.name), book->printOut()});
            book->dispatch(QStringLiteral("New"));
            book->unload();
        }
        return outs;
    }

    // The Print window's four lists, printed from the files the books wrote.
    std::vector<PrintOut> listPrintOuts() {
        // A fallback for a folder without an order.txt; one that is already there is left as it
        // is.
        if (!QFileInfo::exists(folder_.path("order.txt"))) folder_.write("order.txt", "P-100\r\n");
        MainWindow frame(platform_, PosixFileSystem::instance(), folder_.dir());
        frame.dispatch(QStringLiteral("Print"));
        QWidget* window = frame.registry().window(QStringLiteral("Form11"));
        std::vector<PrintOut> outs;
        // An empty result makes the callers' comparisons fail, as they count on four lists.
        if (!window) return outs;
        for (const char* option : {"Option1", "Option2", "Option3", "Option4"}) {
            // Cleared before each option so that a size of 1 means this click printed exactly
            // once. An option that prints nothing, or twice, is left out and shows up as a wrong
            // total.
            platform_.printed.clear();
            window->findChild<QAbstractButton*>(QString::fromLatin1(option))->click();
            window->findChild<QAbstractButton*>(QStringLiteral("Command2"))->click();
            if (platform_.printed.size() == 1)
                outs.push_back({QStringLiteral("PrintWindow-") + option, platform_.printed[0]});
        }
        window->close();
        return outs;
    }

    // Paints as a print to PDF does, in the page layout nobody has changed.
    QString paint(const PrintOut& out, QPageSize::PageSizeId paper, const char* paperName) {
        const QString dir = QStringLiteral(TOLVERN_PRINTOUT_DIR);
        QDir().mkpath(dir);
        // Gives names such as "Parts-A4.pdf". Several tests paint under the same names, so a later
        // painting replaces the earlier one and each is read back before the next is made.
        const QString path =
            QStringLiteral("%1/%2-%3.pdf").arg(dir, out.name, QString::fromLatin1(paperName));
        QPdfWriter writer(path);
        // The measuring device in TabbedTextsKeepTheirColumnsOnA4AndLetter is set up with the same
        // resolution, page size and margins. A change here has to be made there as well, or the
        // expected columns no longer belong to this drawing.
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(paper));
        setDefaultMargins(writer);
        // The Print window sets no font: the one a book's print-out set last serves.
        EXPECT_TRUE(paintDocument(out.doc, writer, PrintFont{"Arial", 12, true, false}));
        // The writer is destroyed on return, before the caller can hand the path to pdftotext.
        return path;
    }

    // Empty while pdftotext can be found. It is static because the suite looks for the tool once
    // and each test's SetUp reads the answer.
    static inline std::string skipReason_;
    test::TempFolder folder_;
    test::ScriptedPlatform platform_;
};

TEST_F(PrintOutsTest, EveryPrintOutStaysInsideTheMarginsOnA4AndLetter) {
    std::vector<PrintOut> outs = bookPrintOuts();
    // The lists come second because they are printed from files that bookPrintOuts leaves in the
    // folder.
    for (PrintOut& list : listPrintOuts()) outs.push_back(std::move(list));
    const ReorderReport report =
        buildReorderReport(PosixFileSystem::instance(), folder_.path("part.dat"), QLocale::c());
    // Without this check an empty report would still pass the margin tests below while having
    // hardly anything to measure.
    ASSERT_EQ(report.lineCount(), 1) << "the sample part is below its minimum";
    outs.push_back({QStringLiteral("ReorderReport"), reorderPrintOut(report, " Dec 20 2026")});
    ASSERT_EQ(outs.size(), 11u) << "six books, four lists, the reorder report";

    // Sizes in points: A4 is 210 by 297 mm, and 210 / 25.4 * 72 gives 595.3. Comparing them with
    // the page read back shows that the paper chosen really reached the PDF.
    const struct {
        QPageSize::PageSizeId id;
        const char* name;
        double width, height;
    } papers[] = {{QPageSize::A4, "A4", 595.3, 841.9}, {QPageSize::Letter, "Letter", 612, 792}};
    for (const auto& paper : papers) {
        for (const PrintOut& out : outs) {
            SCOPED_TRACE(out.name.toStdString() + " on " + paper.name);
            const auto pages = pagesOf(paint(out, paper.id, paper.name));
            ASSERT_FALSE(pages.empty());
            // Starts at the full width and only shrinks. A print-out without any words therefore
            // keeps 595.3 or 612 here and fails the last check, although the loop over words had
            // nothing to complain about.
            double left = paper.width;
            for (const Page& page : pages) {
                EXPECT_NEAR(page.width, paper.width, 0.5);
                for (const Word& w : page.words) {
                    left = std::min(left, w.xMin);
                    EXPECT_GE(w.xMin, kMargin - kTolerance) << w.text.toStdString();
                    // Measured from the width pdftotext reports for this page, not from the table,
                    // so the half point allowed for the paper size is not added to the tolerance.
                    EXPECT_LE(w.xMax, page.width - kMargin + kTolerance) << w.text.toStdString();
                    EXPECT_GE(w.yMin, kMargin - kTolerance) << w.text.toStdString();
                    EXPECT_LE(w.yMax, page.height - kMargin + kTolerance) << w.text.toStdString();
                }
            }
            // The first column starts at the margin (a leading blank at most).
            EXPECT_LT(left, kMargin + 4);
        }
    }
}

TEST_F(PrintOutsTest, LongTextsBreakBetweenWordsOnA4AndLetter) {
    const std::vector<PrintOut> outs = bookPrintOuts();
    const auto& samples = bookSamples();
    // Texts printed whole (not in pieces of 40), some wider than the rest of their line.
    const struct {
        const char* book;
        const char* member;
    } texts[] = {{"PurchaseOrders", "Text20"}, {"PurchaseOrders", "Text4"},
                 {"Address", "Tet12"},         {"Address", "Tet3"},
                 {"Parts", "Dealer"},          {"MachineRecords", "rec2"}};
    for (const auto& [paper, name] :
         {std::pair{QPageSize::A4, "A4"}, std::pair{QPageSize::Letter, "Letter"}}) {
        for (const auto& t : texts) {
            const auto out = std::find_if(outs.begin(), outs.end(), [&](const PrintOut& o) {
                return o.name == QString::fromLatin1(t.book);
            });
            ASSERT_NE(out, outs.end());
            // Words from all pages and lines go into one list, as a long text may run on to
            // further lines. Where a word stands is not compared here.
            QStringList words;
            for (const Page& page : pagesOf(paint(*out, paper, name)))
                for (const Word& w : page.words) words << w.text;
            const QString text =
                samples.at(QString::fromLatin1(t.book)).value(QString::fromLatin1(t.member));
            // A text broken inside a word would come back as two pieces, "thread" and "ed" for
            // instance, and neither equals "threaded". Splitting at blanks alone keeps punctuation
            // on the word, as pdftotext does. The web address in Tet12 has no blank, so it has to
            // come back in one piece.
            for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
                EXPECT_TRUE(words.contains(word))
                    << t.book << " " << t.member << " on " << name << ": " << word.toStdString();
        }
    }
}

TEST_F(PrintOutsTest, TheWorkOrderNumberAndTheUnitCostHeadingStayOnOneLine) {
    const std::vector<PrintOut> outs = bookPrintOuts();
    // The result is dereferenced straight away, so the name has to be one of those in kBooks.
    auto named = [&](const char* name) {
        return std::find_if(outs.begin(), outs.end(),
                            [&](const PrintOut& o) { return o.name == QLatin1String(name); });
    };
    for (const auto& [paper, name] :
         {std::pair{QPageSize::A4, "A4"}, std::pair{QPageSize::Letter, "Letter"}}) {
        SCOPED_TRACE(name);
        const auto work = pagesOf(paint(*named("WorkOrders"), paper, name));
        ASSERT_EQ(work.size(), 1u);
        // The print-out puts the "#" before the number, and the sample holds "WO-2001" alone. A
        // break anywhere in it would leave no word with this exact text.
        const Word* number = find(work[0], QStringLiteral("#WO-2001"));
        ASSERT_TRUE(number) << "the number is one word on one line";
        EXPECT_LE(number->xMax, work[0].width - kMargin + kTolerance);
        const Word* heading = find(work[0], QStringLiteral("Work"));
        ASSERT_TRUE(heading);
        // With y growing downwards, the number's lower edge has to lie before the heading's upper
        // edge, so the two don't even overlap in height.
        EXPECT_LT(number->yMax, heading->yMin) << "on the top line, above the heading";

        const auto order = pagesOf(paint(*named("PurchaseOrders"), paper, name));
        ASSERT_EQ(order.size(), 1u) << "twelve rows and a reason of three lines keep to a page";
        const Word* unit = find(order[0], QStringLiteral("Unit"));
        const Word* cost = find(order[0], QStringLiteral("Cost"));
        const Word* quantity = find(order[0], QStringLiteral("Quantity"));
        ASSERT_TRUE(unit && cost && quantity);
        // "Quantity" serves as the reference for the heading line. If "Unit Cost" wrapped, "Cost"
        // would lie a whole line lower, far beyond half a point.
        EXPECT_NEAR(unit->yMin, quantity->yMin, 0.5) << "the heading is one line";
        EXPECT_NEAR(cost->yMin, quantity->yMin, 0.5);
        EXPECT_LT(unit->xMax, cost->xMin);
        const Word* price = find(order[0], QStringLiteral("1,234.50"));
        ASSERT_TRUE(price);
        EXPECT_LE(price->xMax, order[0].width - kMargin + kTolerance);
    }
}

// Each tabbed text stands at its column of the print-out's scaled font: margin +
// (column - 1) average widths, within half a column, on its line (the anchor's,
// where one is named); a print-out whose widest line does not fit the page is
// drawn smaller as a whole instead of having texts moved left.
TEST_F(PrintOutsTest, TabbedTextsKeepTheirColumnsOnA4AndLetter) {
    std::vector<PrintOut> outs = bookPrintOuts();
    const ReorderReport report =
        buildReorderReport(PosixFileSystem::instance(), folder_.path("part.dat"), QLocale::c());
    outs.push_back({QStringLiteral("ReorderReport"), reorderPrintOut(report, " Dec 20 2026")});
    // A column is as wide as the average character of the font its row is printed in, so each
    // entry below has to name the font the print-out really uses. The same column number in the 20
    // point title lies further right than in a 12 point row.
    const PrintFont rows{"Arial", 12, true, true};
    const PrintFont plain{"Arial", 12, true, false};
    const PrintFont title{"Arial", 20, true, false};
    const PrintFont headings{"Arial", 10, false, true};
    // Without an anchor, every occurrence of the word is checked.
    const struct {
        const char* out;
        const char* word;
        int column;
        PrintFont font;
        // Picks one occurrence by another word on its line. "Machine" stands twice among the
        // Machine Records: beside "Records" in the title at column 25, and beside "Department:" at
        // column 50. With no anchor both would be held to the same column.
        const char* anchor;
    } tabbed[] = {
        {"PurchaseOrders", "Contact:", 50, rows, "Date:"},
        {"PurchaseOrders", "Telephone:", 50, rows, "PO#:"},
        {"PurchaseOrders", "Date", 50, rows, "To:"},
        {"PurchaseOrders", "Ship", 50, rows, "Ground"},
        {"PurchaseOrders", "Plant", 11, rows, nullptr},
        {"PurchaseOrders", "Dayton", 11, rows, nullptr},
        {"PurchaseOrders", "Item", 20, rows, "Quantity"},
        {"PurchaseOrders", "Unit", 75, rows, "Quantity"},
        {"PurchaseOrders", "V-100", 20, rows, nullptr},
        {"PurchaseOrders", "1,234.50", 75, rows, nullptr},
        {"PurchaseOrders", "S-7", 20, rows, nullptr},
        {"PurchaseOrders", "18.75", 75, rows, "S-7"},
        {"PurchaseOrders", "The", 15, rows, nullptr},
        {"WorkOrders", "#WO-2001", 75, rows, nullptr},
        {"WorkOrders", "Work", 25, title, "Order"},
        {"WorkOrders", "Date", 50, rows, nullptr},
        {"WorkOrders", "Fit", 15, rows, nullptr},
        {"MachineRecords", "Machine", 25, title, "Records"},
        {"MachineRecords", "Repaired", 50, rows, "Date:"},
        {"MachineRecords", "Machine", 50, rows, "Department:"},
        {"MachineRecords", "Pump", 15, rows, nullptr},
        {"Address", "State:", 20, rows, "City:"},
        {"Address", "Zip:", 20, rows, "Country:"},
        {"Parts", "Keep", 15, plain, nullptr},
        {"ScratchPad", "Seals", 15, plain, nullptr},
        {"ReorderReport", "Description", 16, headings, nullptr},
        {"ReorderReport", "Bin", 56, headings, nullptr},
        {"ReorderReport", "Quantity", 64, headings, nullptr},
        {"ReorderReport", "Minimum", 73, headings, nullptr},
        {"ReorderReport", "Shortfall", 81, headings, nullptr},
    };
    for (const auto& [paper, name] :
         {std::pair{QPageSize::A4, "A4"}, std::pair{QPageSize::Letter, "Letter"}}) {
        for (const PrintOut& out : outs) {
            SCOPED_TRACE(out.name.toStdString() + " on " + name);
            // Nothing is painted on this device; it only supplies the font metrics and the scale
            // for the same page that paint sets up. Its file goes to the temporary folder, away
            // from the PDFs kept for looking at.
            QPdfWriter device(folder_.path("measure.pdf"));
            device.setResolution(1200);
            device.setPageSize(QPageSize(paper));
            setDefaultMargins(device);
            const double scale = printScale(out.doc, device);
            // Turns device dots into the points pdftotext reports: 72 / 1200 = 0.06.
            const double pointsPerDot = 72.0 / device.resolution();
            const auto pages = pagesOf(paint(out, paper, name));
            ASSERT_EQ(pages.size(), 1u);
            for (const auto& t : tabbed) {
                if (out.name != QLatin1String(t.out)) continue;
                // The average width comes in dots and has to shrink with the print-out. At 100
                // dots and a scale of 1 a column is 6 points wide, so column 50 starts at 36 + 49
                // * 6 = 330 and a word may be off by 3. At a scale of 0.9 the column is 5.4 points
                // and starts at 300.6.
                const double unit = QFontMetricsF(toQFont(t.font), &device).averageCharWidth() *
                                    scale * pointsPerDot;
                const double x = kMargin + (t.column - 1) * unit;
                const Word* anchor =
                    t.anchor ? find(pages[0], QString::fromLatin1(t.anchor)) : nullptr;
                // Passes when no anchor is named. A named anchor that is missing stops the test,
                // as the word would otherwise be checked on every line.
                ASSERT_TRUE(!t.anchor || anchor) << t.anchor;
                int found = 0;
                for (const Word& w : pages[0].words) {
                    if (w.text != QLatin1String(t.word)) continue;
                    // Words count as being on one line when their lower edges agree within a
                    // point.
                    if (anchor && std::abs(w.yMax - anchor->yMax) > 1) continue;
                    ++found;
                    EXPECT_NEAR(w.xMin, x, unit / 2) << t.word << " at column " << t.column;
                }
                // Without the count, a word that is missing or stands on another line would pass
                // unnoticed, since the loop would never compare it.
                EXPECT_GE(found, 1) << t.word << " on its line";
            }
        }
    }
}

// The name a print to PDF proposes: the window, then the record's key.
TEST_F(PrintOutsTest, EachPrintOutIsNamedAfterItsWindowAndItsKey) {
    std::vector<PrintOut> outs = bookPrintOuts();
    for (PrintOut& list : listPrintOuts()) outs.push_back(std::move(list));
    QStringList titles;
    for (const PrintOut& out : outs) titles << out.doc.title();
    // An empty report is enough, as the title is made from the date. The blank in front of " Dec
    // 20 2026" must not show as a second blank after the dash.
    titles << reorderPrintOut(ReorderReport{}, " Dec 20 2026").title();
    // Six books in the order of kBooks, then the lists of Option1 to Option4, then the report. The
    // key need not be the first field: Machine Records takes "R-311" from rec11, and the Scratch
    // Pad takes its heading from rich2.
    EXPECT_EQ(
        titles,
        (QStringList{"Parts Inventory - P-100", "Address Book - Harbor Industrial Supply Company",
                     "Purchase Orders - PO-4711", "Machine Records - R-311",
                     "Work Orders - WO-2001", "Scratch Pad - Spare parts for the autumn shutdown",
                     "Print - Parts List", "Print - Parts To Order List", "Print - Manufacturer's",
                     "Print - Machine Records", "Reorder Report - Dec 20 2026"}));

    // Without a key, the window's name alone.
    test::MapForm form(partsDefinition());
    PartsBook parts(form, platform_, PosixFileSystem::instance(), folder_.dir());
    // Blanks alone count as no key, so the title must not end in a dash with nothing behind it.
    form["Partnum"] = "   ";
    EXPECT_EQ(parts.printOut().title(), "Parts Inventory");
}

}  // namespace
}  // namespace tolvern
