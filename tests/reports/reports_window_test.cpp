// The Reports menu in the real frame, offscreen: where it stands, when its
// items work, the preview against the print-out, the export, and the
// reorder report window with its sorting, print-out and double-click.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/main_window.h"
#include "books/book_window.h"
#include "platform/print_layout.h"
#include "platform/qt/painter_surface.h"
#include "platform/qt/record_preview.h"
#include "platform/qt/user_settings.h"
#include "reports/csv_import.h"
#include "reports/import_dialogs.h"
#include "reports/reorder_window.h"
#include "store/data_file.h"
#include "tests/reports/part_fixture.h"
#include "tests/support/sanitizer.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// A model of its own, to sort a report as the window does.
struct ModelWatch {
    ReorderModel model;
};

// Against its minimum P-1 is 2 short, P-2 3, P-10 1 and P-4 2, while P-3 has 9 of 4. Records are
// numbered from 1 in this order, so P-10 is record 4 and P-4 record 5. P-2 and P-10 tell a sort by
// number from a sort by letter.
const std::initializer_list<test::Part> kBook = {
    {"P-1", "Valve", "Grainger", "555-0100", "A1", "3", "5", "Brass, two inch"},
    {"P-2", "Pump", "Acme", "555-0200", "B2", "1", "4"},
    {"P-3", "Hose", "Acme", "", "C3", "9", "4"},
    {"P-10", "Seal", "Acme", "", "C10", "2", "3"},
    {"P-4", "Fuse", "", "", "E1", "0", "2"},
    {"", "", "", "", "", "", ""},
};

QString pdfText(const QString& pdf) {
    // The last argument sends the text to standard output, and -layout keeps it where it stands on
    // the page, so that equal texts mean an equal layout too. Without the program the result is
    // empty, so the test looks for it first.
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Scripted dialogs, but the real preview over the frame, as the Qt platform shows it.
class PreviewingPlatform : public test::ScriptedPlatform {
  public:
    // Set by the fixture once the frame exists, as the frame is itself built on this platform.
    QWidget* frame = nullptr;
    // The call is recorded as well as shown. askPdfTarget is moved only into the last call, since
    // the recording needs it before.
    void preview(const PrintDocument& doc, const QString& caption,
                 PdfTarget askPdfTarget) override {
        ScriptedPlatform::preview(doc, caption, askPdfTarget);
        showPreview(*this, doc, caption, nullptr, frame, std::move(askPdfTarget));
    }
};

class ReportsMenuTest : public ::testing::Test {
  protected:
    ReportsMenuTest() {
        folder.write("part.dat", test::partsFile(kBook));
        frame = std::make_unique<MainWindow>(platform, PosixFileSystem::instance(), folder.dir());
        platform.frame = frame.get();
        frame->resize(1024, 768);
        frame->show();
    }
    ~ReportsMenuTest() override {
        // Previews are windows of their own over the frame, so closing the subwindows does not
        // reach them.
        for (QWidget* w : frame->findChildren<RecordPreview*>()) w->close();
        frame->mdiArea()->closeAllSubWindows();
        frame.reset();
    }

    QMenu* menu() { return frame->findChild<QMenu*>("mnureports"); }
    QAction* item(const char* name) { return menu()->findChild<QAction*>(name); }
    // The signal lets the items be switched on or off as on a real opening of the menu. trigger()
    // then does nothing on a disabled item, just as a click would.
    void trigger(const char* name) {
        emit menu()->aboutToShow();
        item(name)->trigger();
    }
    BookWindow* partsWindow() {
        return qobject_cast<BookWindow*>(frame->registry().window("Form1"));
    }
    // Null when no report window is open.
    ReorderWindow* report() {
        return qobject_cast<ReorderWindow*>(frame->registry().window("frmReorder"));
    }

    test::TempFolder folder;
    PreviewingPlatform platform;
    std::unique_ptr<MainWindow> frame;
};

TEST_F(ReportsMenuTest, StandsAfterToolsWithItsItems) {
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions())
        if (a->isVisible()) titles << a->text();
    EXPECT_EQ(titles,
              (QStringList{"&File", "&Utilities", "&Tools", "&Reports", "&Window", "&Help"}));
    ASSERT_TRUE(menu());
    QStringList items, names;
    for (QAction* a : menu()->actions()) {
        items << a->text();
        names << a->objectName();
    }
    EXPECT_EQ(items, (QStringList{"&Reorder Report", "Machine Re&liability...", "Print Pre&view",
                                  "&Export Book to CSV...", "&Import CSV into Book..."}));
    EXPECT_EQ(names, (QStringList{"mnureorder", "mnureliability", "mnupreview", "mnuexport",
                                  "mnuimport"}));
}

TEST_F(ReportsMenuTest, BookItemsWaitForABook) {
    // With no book open the three items are tried all the same, and have to bring up neither a
    // dialog nor a preview.
    trigger("mnupreview");
    trigger("mnuexport");
    trigger("mnuimport");
    EXPECT_FALSE(item("mnupreview")->isEnabled());
    EXPECT_FALSE(item("mnuexport")->isEnabled());
    EXPECT_FALSE(item("mnuimport")->isEnabled());
    EXPECT_TRUE(item("mnureorder")->isEnabled());
    EXPECT_TRUE(platform.dialogs.empty());
    EXPECT_FALSE(frame->findChild<RecordPreview*>());

    frame->dispatch("Parts");
    // Read without opening the menu again: the items have to follow the active window by
    // themselves.
    EXPECT_TRUE(item("mnupreview")->isEnabled());
    EXPECT_TRUE(item("mnuexport")->isEnabled());
    EXPECT_TRUE(item("mnuimport")->isEnabled());
    frame->mdiArea()->closeAllSubWindows();
    emit menu()->aboutToShow();
    EXPECT_FALSE(item("mnupreview")->isEnabled());
}

TEST_F(ReportsMenuTest, PreviewPaintsThePagesOfThePrintOut) {
    frame->dispatch("Parts");
    BookWindow* book = partsWindow();
    ASSERT_TRUE(book);
    // Like Print, the preview takes the fields as the window shows them.
    qobject_cast<QLineEdit*>(book->box("Description"))->setText("Valve, unsaved");
    trigger("mnupreview");
    auto* preview = frame->findChild<RecordPreview*>();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    book->engine().print();
    ASSERT_EQ(platform.printed.size(), 1u);
    const PrintDocument& printed = platform.printed.back();
    const auto pages = renderGrid(preview->document());
    // Both documents go through the same text grid, so this compares what would stand on the
    // pages. The search for the unsaved text below keeps two documents with the same old text from
    // passing.
    EXPECT_EQ(pages, renderGrid(printed));
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(pages[0].contains(" Description: Valve, unsaved"));

    // The comparison in the text grid has already run by now; only the part on PDF files is
    // skipped.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "no pdftotext";
    // The preview's own painting, on a PDF, against the print-out's.
    QPrinter viaPreview(QPrinter::HighResolution), viaPrint(QPrinter::HighResolution);
    viaPreview.setOutputFormat(QPrinter::PdfFormat);
    viaPreview.setOutputFileName(folder.path("preview.pdf"));
    viaPrint.setOutputFormat(QPrinter::PdfFormat);
    viaPrint.setOutputFileName(folder.path("print.pdf"));
    // The signal with which a preview dialog asks for its pages to be painted; here the printer it
    // hands over writes a PDF.
    emit preview->paintRequested(&viaPreview);
    ASSERT_TRUE(paintDocument(printed, viaPrint));
    const QString text = pdfText(folder.path("preview.pdf"));
    // Two empty texts would be equal as well, so the content is checked before the comparison.
    EXPECT_TRUE(text.contains("Valve, unsaved")) << text.toStdString();
    EXPECT_EQ(text, pdfText(folder.path("print.pdf")));

    // "Save PDF..." writes the same pages to the file the user names.
    platform.fileChoices.push_back(folder.path("record"));
    auto* save = preview->findChild<QAction*>("cmdSavePdf");
    ASSERT_TRUE(save);
    // The name queued has no ending, and the file is written as record.pdf.
    save->trigger();
    EXPECT_EQ(platform.dialogs.back().title, "Save PDF");
    EXPECT_EQ(pdfText(folder.path("record.pdf")), text);
}

TEST_F(ReportsMenuTest, ExportsTheActiveBook) {
    frame->dispatch("Parts");
    platform.messages.clear();
    userSettings()->clear();  // a user who never exported
    platform.fileChoices.push_back(folder.path("stock"));
    trigger("mnuexport");
    ASSERT_EQ(platform.dialogs.size(), 1u);
    EXPECT_EQ(platform.dialogs[0].title, "Export Book to CSV");
    EXPECT_EQ(platform.dialogs[0].filter, "CSV files|*.csv");
    // In the user's Documents, not in the program's folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Where there is no Documents folder, the home folder takes its place.
    EXPECT_EQ(platform.dialogs[0].startName,
              QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath())
                  .filePath("Parts Inventory.csv"));
    // The sixth record is blank, so it is neither counted nor written.
    EXPECT_EQ(platform.messageTexts(), QStringList{"5 records exported to stock.csv"});
    const QByteArray csv = folder.read("stock.csv");
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBFPart Number,Contact,Quantity,Description,"))
        << csv.left(60).data();
    // Empty fields keep their commas, so the columns stay under their headers. Only the note is
    // quoted, because of its comma.
    EXPECT_TRUE(
        csv.contains("\r\nP-1,,3,Valve,A1,5,Grainger,555-0100,,,,,\"Brass, two inch\",,\r\n"));

    // A name already taken is a question, and No keeps the file. The file of a book is turned down
    // without a question.
    const struct {
        const char* choice;
        Button answer;
        const char* message;
    } refusals[] = {
        {"stock.csv", Button::No, "stock.csv already exists.\r\nDo you want to replace it?"},
        {"part.dat", Button::Ok, "\"part.dat\" holds the records of a book. Choose another name."},
    };
    for (const auto& r : refusals) {
        // Written anew for each case and compared afterwards, so that even a write before the
        // message would show.
        folder.write("stock.csv", "kept");
        const QByteArray book = folder.read("part.dat");
        platform.messages.clear();
        platform.fileChoices.push_back(folder.path(r.choice));
        platform.buttons.push_back(r.answer);
        trigger("mnuexport");
        EXPECT_EQ(platform.messageTexts(), QStringList{r.message});
        EXPECT_EQ(folder.read("stock.csv"), QByteArray("kept"));
        EXPECT_EQ(folder.read("part.dat"), book);
    }
}

TEST_F(ReportsMenuTest, ReorderReportSortsPrintsAndOpensAPart) {
    trigger("mnureorder");
    ReorderWindow* w = report();
    ASSERT_TRUE(w);
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow()->widget(), w) << "inside the frame";
    EXPECT_FALSE(item("mnupreview")->isEnabled()) << "the report is no book";
    // P-2, P-10 and P-1 come from Acme and Grainger, and P-4 has no supplier. P-3 is above its
    // minimum and counts nowhere.
    EXPECT_EQ(w->findChild<QLabel*>("lblSummary")->text(),
              "4 parts below the minimum quantity: 3 from 2 suppliers, 1 without a supplier.");
    QTreeView* view = w->view();
    QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), 3);
    // Acme's telephone is that of P-2, since P-10 has none. Without a telephone the count stands
    // alone, with no label and no blanks before it.
    const struct {
        const char* supplier;
        const char* beside;
    } rows[] = {
        {"Acme", "Telephone: 555-0200    (2 parts)"},
        {"Grainger", "Telephone: 555-0100    (1 part)"},
        {"(No supplier)", "(1 part)"},
    };
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(model->index(r, 0).data().toString(), rows[r].supplier);
        EXPECT_EQ(model->index(r, 1).data().toString(), rows[r].beside);
    }

    // This helper and the next read the model when they are called, so they give the order after
    // the latest sort.
    auto groups = [&] {
        QStringList names;
        for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 0).data().toString();
        return names;
    };
    auto acme = [&](int col) {
        QStringList cells;
        // Acme's row moves with the sort, so it is looked up by name each time.
        const QModelIndex parent = model->index(int(groups().indexOf("Acme")), 0);
        for (int r = 0; r < model->rowCount(parent); ++r)
            cells << model->index(r, col, parent).data().toString();
        return cells;
    };
    const QStringList alphabetical = {"Acme", "Grainger", "(No supplier)"};
    // P-2 has quantity 1 and shortfall 3, P-10 has quantity 2 and shortfall 1, so these two
    // columns put them in opposite orders.
    const struct {
        int column;
        Qt::SortOrder order;
        QStringList acme;
        QStringList groups;
    } sorts[] = {
        // Numbers inside text read as numbers; suppliers follow the first
        // column, and parts without one stay last.
        {0, Qt::AscendingOrder, {"P-2", "P-10"}, alphabetical},
        {0, Qt::DescendingOrder, {"P-10", "P-2"}, {"Grainger", "Acme", "(No supplier)"}},
        // Under the other columns the suppliers stay alphabetical.
        {5, Qt::AscendingOrder, {"P-10", "P-2"}, alphabetical},   // shortfall 1, then 3
        {5, Qt::DescendingOrder, {"P-2", "P-10"}, alphabetical},  // shortfall 3, then 1
        {3, Qt::DescendingOrder, {"P-10", "P-2"}, alphabetical},  // quantity 2, then 1
        {1, Qt::AscendingOrder, {"P-2", "P-10"}, alphabetical},   // Pump, Seal
    };
    for (const auto& s : sorts) {
        view->sortByColumn(s.column, s.order);
        EXPECT_EQ(groups(), s.groups) << s.column << " " << s.order;
        EXPECT_EQ(acme(0), s.acme) << s.column << " " << s.order;
    }
    // The print-out and the double-click below depend on this sort, which puts P-10 first and P-2
    // second.
    view->sortByColumn(5, Qt::AscendingOrder);
    EXPECT_EQ(acme(5), (QStringList{"1", "3"}));

    w->findChild<QPushButton*>("cmdPrint")->click();
    ASSERT_EQ(platform.printed.size(), 1u);
    const auto pages = renderGrid(platform.printed[0]);
    EXPECT_EQ(pages[0][1], "Printed Dec 20 2026");
    EXPECT_TRUE(pages[0].contains("Acme    Telephone: 555-0200"));
    // In the order shown: by shortfall, so P-10 (1) before P-2 (3).
    const QString printed = pages[0].join('\n');
    // The line break before and the blank after make each a whole part number at the start of a
    // line.
    EXPECT_LT(printed.indexOf("\nP-10 "), printed.indexOf("\nP-2 ")) << printed.toStdString();

    // Double-clicking a part shows it in the Parts Inventory book.
    const QModelIndex pump = model->index(1, 1, model->index(0, 0));
    ASSERT_EQ(pump.data().toString(), "Pump");
    // The click needs a point inside the viewport, so the row is scrolled there before its
    // rectangle is taken.
    view->scrollTo(pump);
    const QPoint at = view->visualRect(pump).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);  // a user presses first
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    BookWindow* parts = partsWindow();
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->fieldText("Partnum"), "P-2");
    // P-2 is the second record of the file, whatever its place in the report.
    EXPECT_EQ(parts->engine().currentRecord(), 2);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow()->widget(), parts) << "in front";

    // Asked for again, the same window shows the figures of now.
    folder.write("part.dat", test::partsFile({{"P-3", "Hose", "Acme", "", "C3", "1", "4"}}));
    // The file was replaced without the book, so no notice of a write reaches the report. P-3, now
    // 1 of 4, can only come from reading the file again.
    trigger("mnureorder");
    EXPECT_EQ(report(), w);
    ASSERT_EQ(w->report().lineCount(), 1);
    EXPECT_EQ(w->report().groups[0].lines[0].partNumber, "P-3");
}

TEST_F(ReportsMenuTest, ReorderReportSortKeepsSelectionAndOpenSuppliers) {
    trigger("mnureorder");
    QTreeView* view = report()->view();
    QAbstractItemModel* model = view->model();
    // The search starts at the first row and stays on the top level, so it finds suppliers only.
    // Without a match value(0) is an invalid index.
    auto group = [&](const char* name) {
        const auto found =
            model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        return found.value(0);
    };
    auto part = [&](const char* number) {
        const QModelIndex acme = group("Acme");
        for (int r = 0; r < model->rowCount(acme); ++r)
            if (model->index(r, 0, acme).data().toString() == number)
                return model->index(r, 0, acme);
        return QModelIndex();
    };
    // A part's row never opens, so the open tree holds no state per part.
    EXPECT_TRUE(model->flags(part("P-2")) & Qt::ItemNeverHasChildren);
    EXPECT_FALSE(model->flags(group("Acme")) & Qt::ItemNeverHasChildren);

    // One supplier is closed and a part that moves is chosen, so that a sort has both kinds of
    // state to lose.
    view->collapse(group("Grainger"));
    view->setCurrentIndex(part("P-2"));
    const struct {
        int column;
        Qt::SortOrder order;
    } sorts[] = {{0, Qt::DescendingOrder}, {5, Qt::DescendingOrder}, {0, Qt::AscendingOrder}};
    for (const auto& s : sorts) {
        view->sortByColumn(s.column, s.order);
        // The rows are found again by name after each sort, so the state has to have moved with
        // its row and not stayed at the old position.
        EXPECT_FALSE(view->isExpanded(group("Grainger"))) << s.column << " " << s.order;
        EXPECT_TRUE(view->isExpanded(group("Acme"))) << s.column << " " << s.order;
        EXPECT_TRUE(view->isExpanded(group("(No supplier)"))) << s.column << " " << s.order;
        EXPECT_EQ(view->currentIndex(), part("P-2")) << s.column << " " << s.order;
        // The current index could be right while the highlight stays on another row, so the
        // selection is checked separately.
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1) << s.column << " " << s.order;
        EXPECT_EQ(selected[0], part("P-2")) << s.column << " " << s.order;
    }
}

TEST_F(ReportsMenuTest, ReorderReportColumnsFillAWideWindow) {
    frame->resize(1600, 1000);
    trigger("mnureorder");
    QTreeView* view = report()->view();
    // Lets the waiting layout events run before the widths are read.
    QTest::qWait(0);
    int sum = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c) sum += view->columnWidth(c);
    // Up to two pixels may be left over, and columns wider than the view pass as well.
    EXPECT_GE(sum, view->viewport()->width() - 2) << "the descriptions take the room";
}

TEST_F(ReportsMenuTest, ReorderReportExportsItsRows) {
    // The folder of a remembered export decides where the next file dialog starts. The file named
    // here does not exist, and need not.
    rememberFolder("export", folder.path("earlier.csv"));
    trigger("mnureorder");
    report()->view()->sortByColumn(5, Qt::AscendingOrder);  // the rows follow the view
    platform.fileChoices.push_back(folder.path("order.csv"));
    report()->findChild<QPushButton*>("cmdExport")->click();
    EXPECT_EQ(platform.dialogs.back().startName, folder.path("reorder.csv"))
        << "where the last export went";
    EXPECT_EQ(platform.messageTexts().value(0), "4 rows exported to order.csv");
    // P-10 comes before P-2 by shortfall, 1 and 3. Each row repeats the telephone of its supplier,
    // so P-10 has 555-0200 although its own record has none.
    EXPECT_EQ(folder.read("order.csv"),
              QByteArray("\xEF\xBB\xBF"
                         "Supplier,Telephone,Part Number,Description,Bin,Quantity,Minimum,"
                         "Shortfall\r\n"
                         "Acme,555-0200,P-10,Seal,C10,2,3,1\r\n"
                         "Acme,555-0200,P-2,Pump,B2,1,4,3\r\n"
                         "Grainger,555-0100,P-1,Valve,A1,3,5,2\r\n"
                         ",,P-4,Fuse,E1,0,2,2\r\n"));

    report()->findChild<QPushButton*>("cmdClose")->click();
    // Closing leaves the deletion to the event loop. This carries it out at once, so that the
    // registry and the frame can be checked without the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(report());
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
}

// Answers the modal dialogs as they come up, one handler each, in order.
class DialogScript : public QObject {
  public:
    // Has to be made before the action that opens a dialog: a modal dialog keeps that call from
    // returning, and the timer goes on inside the dialog's own event loop.
    explicit DialogScript(std::vector<std::function<void(QDialog*)>> steps)
        : steps_(std::move(steps)) {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The timer goes off many times while one dialog is open, so a dialog already answered
            // is passed over. One for which there is no step left is not touched.
            if (!dialog || dialog == last_ || next_ >= steps_.size()) return;
            last_ = dialog;
            seen << dialog->objectName();
            // The count moves on before the step runs, as the step may close this dialog and so
            // lead to the next.
            steps_[next_++](dialog);
        });
        timer_.start();
    }
    // The object names of the dialogs answered, in the order they came.
    QStringList seen;

  private:
    std::vector<std::function<void(QDialog*)>> steps_;
    size_t next_ = 0;
    // Turns null when the dialog is deleted, so a later dialog at the same address is not taken
    // for it.
    QPointer<QDialog> last_;
    QTimer timer_;
};

void clickIn(QDialog* d, const char* button) {
    auto* b = d->findChild<QPushButton*>(button);
    ASSERT_TRUE(b) << button;
    b->click();
}

TEST_F(ReportsMenuTest, ImportsIntoTheActiveBookAfterThePreview) {
    frame->dispatch("Parts");
    BookWindow* book = partsWindow();
    ASSERT_TRUE(book);
    const int before = book->engine().recordCount();
    // The header is the one an export writes, with the byte order mark in front. P-20 is new,
    // while P-1 is in the book already and has to be refused.
    folder.write(
        "new.csv",
        "\xEF\xBB\xBF"
        "Part Number,Contact,Quantity,Description,Bin#,Min Qty,Supplier,Supplier Telephone,"
        "Department,Manufacturer,Manufacturer Telephone,Machine #,Notes,Location On Machine,"
        "On Order\r\n"
        "P-20,,1,Gasket,G1,4,Acme,,,,,,'=not a formula,,\r\n"
        "P-1,,,Again,,,,,,,,,,,\r\n");
    platform.messages.clear();
    platform.longWorks.clear();
    // Two file names are queued, first the file to read and then the one for the refused rows. The
    // answer to the question comes between them.
    platform.fileChoices.push_back(folder.path("new.csv"));
    platform.buttons.push_back(Button::Yes);  // save the refused rows
    platform.fileChoices.push_back(folder.path("refused"));
    int rows = 0, shownColumns = 0;
    QString summary, readAs;
    DialogScript script({[&](QDialog* d) {
        auto* view = d->findChild<QTableView*>("lstRows");
        // -1 stands for a missing list and matches no expected count.
        rows = view ? view->model()->rowCount() : -1;
        shownColumns = view ? view->model()->columnCount() : -1;
        summary = d->findChild<QLabel*>("lblSummary")->accessibleName();
        readAs = d->findChild<QLabel*>("lblEncoding")->accessibleName();
        clickIn(d, "cmdImport");
    }});
    // Returns only when the dialogs have been answered, so what the step noted down can be checked
    // straight away.
    trigger("mnuimport");
    EXPECT_EQ(script.seen, QStringList{"dlgImportPreview"})
        << "an export's header needs no mapping";
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(shownColumns, 2 + 15) << "the row, its result and every field the file fills";
    EXPECT_EQ(summary, "1 record will be added, 1 refused.");
    EXPECT_EQ(readAs, "Characters read as UTF-8.") << "the preview says how the file was read";
    EXPECT_EQ(platform.dialogs.front().title, "Import CSV into Book");
    EXPECT_EQ(
        platform.messageTexts(),
        (QStringList{
            "1 record added, 1 refused\r\n\r\nSave the refused rows with the reason for each?",
            "1 refused row exported to refused.csv"}));
    EXPECT_EQ(book->engine().recordCount(), before + 1);
    // The writing of the records shows its progress.
    ASSERT_EQ(platform.longWorks.size(), 1u);
    EXPECT_EQ(platform.longWorks[0].what, "Importing the records");
    // Only the accepted row is written, so the work has a single step.
    EXPECT_EQ(platform.longWorks[0].total, 1);
    EXPECT_EQ(platform.longWorks[0].steps, std::vector<qint64>{1});
    EXPECT_TRUE(platform.longWorks[0].ended);
    EXPECT_TRUE(folder.read("parts.lst").endsWith("Gasket\r\n"));
    // The refused row keeps its own fields and gets the reason as one more at the end.
    EXPECT_TRUE(folder.read("refused.csv")
                    .contains("P-1,,,Again,,,,,,,,,,,,P-1  This Part Number already exists!\r\n"));
    BookRecord added;
    // read counts from 0: with n records before the import, the new one is record n + 1 and has
    // the index n.
    DataFile(PosixFileSystem::instance(), folder.path("part.dat")).read(before, added);
    EXPECT_EQ(added.text("Notes").trimmed(), "=not a formula") << "the export's guard is taken off";
}

TEST_F(ReportsMenuTest, AFileWhoseColumnsAllHaveFieldsIsNotAskedAbout) {
    frame->dispatch("Parts");
    // Both headers are fields of the book. The thirteen fields this file lacks are no reason to
    // ask.
    folder.write("few.csv", "Part Number,Description\r\nP-40,Hinge\r\n");
    platform.fileChoices.push_back(folder.path("few.csv"));
    QStringList headers;
    DialogScript script({[&](QDialog* d) {
        auto* view = d->findChild<QTableView*>("lstRows");
        // Without a list the loop does not run, and headers stays empty for the comparison below
        // to report.
        for (int c = 0; view && c < view->model()->columnCount(); ++c)
            headers << view->model()->headerData(c, Qt::Horizontal).toString();
        d->reject();
    }});
    trigger("mnuimport");
    EXPECT_EQ(script.seen, QStringList{"dlgImportPreview"}) << "no column dialog";
    EXPECT_EQ(headers, (QStringList{"Row", "Result", "Part Number", "Description"}))
        << "the fields the file fills, no empty ones";
}

// A file of many rows reports its reading and its checking as long work (the
// platform shows the progress dialog when it lasts); each ends before the
// next dialog.
TEST_F(ReportsMenuTest, ALargeFileReportsItsProgressWhileReadAndChecked) {
    frame->dispatch("Parts");
    QByteArray csv = "Part Number,Description\r\n";
    const int rows = 20000;
    for (int i = 0; i < rows; ++i)
        csv += "Q-" + QByteArray::number(i) + ",Washer " + QByteArray::number(i) + "\r\n";
    folder.write("large.csv", csv);
    platform.fileChoices.push_back(folder.path("large.csv"));
    platform.longWorks.clear();
    std::vector<bool> endedBeforePreview;
    DialogScript script({[&](QDialog* d) {
        // Taken while the preview is open, so an entry is true only if that work was over before
        // the dialog came.
        for (const auto& w : platform.longWorks) endedBeforePreview.push_back(w.ended);
        d->reject();
    }});
    trigger("mnuimport");
    ASSERT_EQ(script.seen, QStringList{"dlgImportPreview"});
    // Cancelling the preview leaves the writing out, so reading and checking are the only two.
    ASSERT_EQ(platform.longWorks.size(), 2u);
    EXPECT_EQ(platform.longWorks[0].what, "Reading the file");
    // 20,000 rows make 20,002 lines: the file ends with a line break, and the empty line after it
    // is counted.
    EXPECT_EQ(platform.longWorks[0].total, rows + 2) << "the lines, the header and the last one";
    EXPECT_EQ(platform.longWorks[1].what, "Checking the rows");
    EXPECT_EQ(platform.longWorks[1].total, rows);
    for (const auto& w : platform.longWorks) {
        ASSERT_FALSE(w.steps.empty()) << w.what.toStdString();
        // Progress may skip ahead and need not reach the total, but it may not go back or past it.
        EXPECT_TRUE(std::is_sorted(w.steps.begin(), w.steps.end()));
        EXPECT_LE(w.steps.back(), w.total);
    }
    EXPECT_EQ(endedBeforePreview, (std::vector<bool>{true, true}));
}

TEST_F(ReportsMenuTest, ImportAsksForTheColumnsWhereHeadersDoNotMatch) {
    frame->dispatch("Parts");
    BookWindow* book = partsWindow();
    const int before = book->engine().recordCount();
    platform.messages.clear();
    // The fields are separated by semicolons, and none of the three headers is the name of a
    // field, so the columns have to be chosen by hand.
    folder.write("other.csv", "Part;Name;Colour\r\nP-30;Bracket;red\r\nP-31;Clamp;blue\r\n");
    platform.fileChoices.push_back(folder.path("other.csv"));
    QString previewCell;
    DialogScript script({[&](QDialog* d) {
                             // The cast relies on the mapping dialog being the first to come,
                             // which the names in seen confirm afterwards.
                             auto* m = static_cast<ImportMappingDialog*>(d);
                             bool named = false;
                             for (QLabel* l : d->findChildren<QLabel*>())
                                 named = named || l->text().startsWith(
                                                      "The columns \"Part\", \"Name\" and "
                                                      "\"Colour\" have no field of the same name.");
                             EXPECT_TRUE(named) << "it says which columns it does not know";
                             ASSERT_TRUE(m->comboFor("Partnum"));
                             EXPECT_EQ(m->comboFor("Partnum")->currentText(), "(none)");
                             // Entry 0 is (none), so the columns of the file start at 1: Part is 1
                             // and Name is 2.
                             m->comboFor("Partnum")->setCurrentIndex(1);
                             m->comboFor("Description")->setCurrentIndex(2);
                             auto* preview = d->findChild<QTableView*>("lstPreview");
                             // Row 1 is P-31. The columns are the fields of the book, where the
                             // description stands fourth, after part number, contact and quantity.
                             previewCell = preview->model()->index(1, 3).data().toString();
                             d->accept();
                         },
                         [&](QDialog* d) { clickIn(d, "cmdImport"); }});
    trigger("mnuimport");
    EXPECT_EQ(script.seen, (QStringList{"dlgImportMapping", "dlgImportPreview"}));
    EXPECT_EQ(previewCell, "Clamp") << "the preview follows the choice";
    EXPECT_EQ(platform.messageTexts().value(0), "2 records added, 0 refused");
    EXPECT_EQ(book->engine().recordCount(), before + 2);
    QCoreApplication::processEvents();
    bool shown = false;
    // The book still stands on its first record; only the total has grown, by two.
    for (QLabel* l : frame->statusBar()->findChildren<QLabel*>())
        shown = shown || l->text() == QStringLiteral("Record 1 of %1").arg(before + 2);
    EXPECT_TRUE(shown) << "the status bar counts the imported records";
}

// A file of far too many columns is refused at once, before any dialog.
TEST_F(ReportsMenuTest, AFileOfAMillionColumnsIsRefusedAtOnce) {
    frame->dispatch("Parts");
    QByteArray header = "Part Number,Description";
    // Two columns and 1,000,013 more make the 1,000,015 of the message.
    for (int c = 0; c < 1000013; ++c) header += ",c";
    folder.write("wide.csv", header + "\r\nP-1,x\r\n");
    platform.messages.clear();
    platform.fileChoices.push_back(folder.path("wide.csv"));
    // No dialog is expected. With this step, one that does come is closed and listed in seen, and
    // does not hold the test up.
    DialogScript script({[&](QDialog* d) { d->reject(); }});
    QElapsedTimer timer;
    timer.start();
    trigger("mnuimport");
    EXPECT_LT(timer.elapsed(), test::timeLimitMs(1000));
    EXPECT_TRUE(script.seen.isEmpty()) << "no column dialog";
    EXPECT_EQ(platform.messageTexts(),
              QStringList{"wide.csv has 1,000,015 columns; an import takes at most 2,000. Remove "
                          "the columns that hold no field of the book, then import it again."});
}

// Every header goes into each drop-down: cut to a readable width, the
// dialog opens at once however long a header or however many columns.
TEST(ImportMappingDialogTest, OpensWithinASecondForHugeHeaders) {
    const std::vector<CsvColumn> columns = csvColumns(partsDefinition());
    struct Case {
        const char* name;
        QString text;
    };
    QString wide = "Part Number";
    // Starts at 1 because Part Number is the first column. That makes exactly kMostImportColumns,
    // the most that is still accepted.
    for (int c = 1; c < kMostImportColumns; ++c)
        wide += QStringLiteral(",column %1 with a header of some length").arg(c);
    // 100 << 20 is 104,857,600 letters in a single header.
    const Case cases[] = {
        {"a 100 MB first header", QString(100 << 20, u'H') + ",Description\r\nP-1,x\r\n"},
        {"the most columns taken", wide + "\r\nP-1,x\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed before the clock starts: the limits are for the dialog and not for reading the
        // text.
        const CsvTable table = parseCsv(c.text);
        ASSERT_FALSE(importColumnsRefusal(table.header, "f.csv"));
        QElapsedTimer timer;
        timer.start();
        {
            // The dialog lives only inside this block, so the second limit, after it, covers its
            // destruction as well.
            const std::vector<int> mapping = mapByHeader(columns, table.header);
            ImportMappingDialog dialog(columns, table, mapping,
                                       unrecognisedColumns(mapping, table.header));
            dialog.show();
            QCoreApplication::processEvents();
            EXPECT_LT(timer.elapsed(), test::timeLimitMs(1000)) << "opened";
            QComboBox* combo = dialog.comboFor("Partnum");
            ASSERT_TRUE(combo);
            // One entry for each column, and (none) in front of them.
            EXPECT_EQ(combo->count(), table.header.size() + 1);
            EXPECT_LE(combo->itemText(1).size(), 70) << "cut to a readable width";
            // Only the first case has such a header. Its tooltip may show more of the text than
            // the entry does, but is cut as well.
            if (table.header[0].size() > 100) {
                const QString tip = combo->itemData(1, Qt::ToolTipRole).toString();
                EXPECT_TRUE(tip.startsWith("HHHH"));
                EXPECT_LE(tip.size(), 1001);
            }
        }
        EXPECT_LT(timer.elapsed(), test::timeLimitMs(1500)) << "and closed";
    }
}

TEST_F(ReportsMenuTest, ReorderReportRefreshesWhenThePartsBookWrites) {
    trigger("mnureorder");
    ReorderWindow* w = report();
    ASSERT_EQ(w->report().lineCount(), 4);
    frame->dispatch("Parts");  // opened after the report
    BookWindow* book = partsWindow();
    // P-3 (record 3) drops below its minimum; Next saves it.
    book->engine().next();
    // The book opens at record 1, so this second step reaches record 3.
    book->engine().next();
    book->setFieldText("qty", "1");
    book->engine().next();
    QCoreApplication::processEvents();
    // Behind the maximized book it waits until it comes to the front.
    EXPECT_EQ(w->report().lineCount(), 4);
    auto* reportSub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(reportSub);
    frame->mdiArea()->setActiveSubWindow(reportSub);
    // P-3 now has 1 of 4 and becomes the fifth line.
    EXPECT_EQ(w->report().lineCount(), 5);
    // Beside the book (tiled), it follows every write at once.
    frame->mdiArea()->tileSubWindows();
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(book->parentWidget()));
    // Deleting it takes it out again.
    book->engine().prev();
    // Queued before the question about the deletion is asked. The step back has gone from record 4
    // to record 3, which is P-3.
    platform.buttons.push_back(Button::Yes);
    book->engine().deleteRecord();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->report().lineCount(), 4);
    // An import of a part below its minimum.
    folder.write("low.csv", "Part Number,Description,Quantity,Min Qty\r\nP-40,Spring,0,9\r\n");
    platform.fileChoices.push_back(folder.path("low.csv"));
    DialogScript script(
        {[&](QDialog* d) { d->accept(); }, [&](QDialog* d) { clickIn(d, "cmdImport"); }});
    trigger("mnuimport");
    QCoreApplication::processEvents();
    // P-40 has 0 of 9, which brings the count back to five after the deletion.
    EXPECT_EQ(w->report().lineCount(), 5);
}

// The rows of a report in the order shown: each supplier with its
// telephone, then its records.
QStringList rowsOf(const ReorderReport& r) {
    QStringList rows;
    for (const SupplierGroup& g : r.groups) {
        QStringList records;
        for (const ReorderLine& l : g.lines)
            records << QString::number(l.record) + u':' + l.partNumber + u'/' + l.description;
        // Acme reads Acme|555-0200|2:P-2/Pump,4:P-10/Seal at the start. A change in spelling,
        // telephone, order or text therefore shows in a plain comparison of strings.
        rows << g.supplier + u'|' + g.telephone + u'|' + records.join(u',');
    }
    return rows;
}

// After each save the report is held against one built anew from the whole file: updating single
// rows has to end in the same suppliers, spellings, telephones and order. The closed supplier and
// the chosen part have to survive as well.
TEST_F(ReportsMenuTest, ReorderReportLooksAgainOnlyAtTheRecordSaved) {
    trigger("mnureorder");
    ReorderWindow* w = report();
    frame->dispatch("Parts");
    BookWindow* book = partsWindow();
    // Beside the book, so that it follows every save at once.
    frame->mdiArea()->tileSubWindows();
    QTreeView* view = w->view();
    view->sortByColumn(1, Qt::DescendingOrder);
    QAbstractItemModel* model = view->model();
    auto group = [&](const QString& name) {
        return model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly)
            .value(0);
    };
    // Looks through every supplier, because P-2 moves to another one along the way.
    auto part = [&](const QString& number) -> QModelIndex {
        for (int g = 0; g < model->rowCount(); ++g)
            for (int r = 0; r < model->rowCount(model->index(g, 0)); ++r)
                if (model->index(r, 0, model->index(g, 0)).data().toString() == number)
                    return model->index(r, 0, model->index(g, 0));
        return {};
    };
    // A refresh would open every supplier again and lose the part chosen.
    view->collapse(group("(No supplier)"));
    view->setCurrentIndex(part("P-2"));

    // Each save builds on the ones before. Record 3 has to be short before its supplier can matter
    // to the report, and P-2 has to leave Acme before the spelling in record 3 can name the group.
    const struct {
        int record;
        MemberName member;
        const char* value;
    } saves[] = {
        {3, "qty", "1"},                 // P-3 drops below: a row added to Acme
        {2, "Description", "Zapper"},    // changed, and first under a descending sort
        {4, "Description", "Aardvark"},  // changed, and last
        {1, "Dealer", "Zeta"},           // Grainger goes, Zeta comes
        {4, "qty", "9"},                 // P-10 rises above: its row goes
        {3, "Dealer", "acme"},           // the same supplier spelt otherwise
        {2, "Dealer", "Bolt Co"},        // Acme's spelling now from record 3
        {2, "te", "555-0900"},           // a telephone for Bolt Co
        {5, "Dealer", "acme"},           // the last part without a supplier joins acme
    };
    for (const auto& s : saves) {
        const QString what =
            QStringLiteral("record %1 %2").arg(s.record).arg(QLatin1String(s.member.data()));
        book->engine().showRecordNumber(s.record);
        book->setFieldText(s.member, QString::fromLatin1(s.value));
        book->engine().next();  // saves it
        ModelWatch expected;
        expected.model.setReport(
            buildReorderReport(PosixFileSystem::instance(), folder.path("part.dat"), QLocale::c()));
        // Sorted like the view, since the order of the rows is compared too.
        expected.model.sort(1, Qt::DescendingOrder);
        const QStringList wanted = rowsOf(expected.model.report());
        (void)QTest::qWaitFor([&] { return rowsOf(w->report()) == wanted; }, 60000);
        // The result of the wait is dropped, as this comparison prints both lists when they
        // differ.
        EXPECT_EQ(rowsOf(w->report()), wanted) << what.toStdString();
        // The last save leaves no part without a supplier, and then there is no such row to look
        // at.
        if (group("(No supplier)").isValid()) {
            EXPECT_FALSE(view->isExpanded(group("(No supplier)"))) << what.toStdString();
        }
        // Suppliers that come up on the way, Zeta and Bolt Co, have to be open like those there
        // from the start.
        for (int g = 0; g < model->rowCount(); ++g) {
            if (model->index(g, 0).data().toString() != "(No supplier)") {
                EXPECT_TRUE(view->isExpanded(model->index(g, 0))) << what.toStdString();
            }
        }
        // P-2 stays chosen although its description, its place and its supplier change.
        EXPECT_EQ(view->currentIndex(), part("P-2")) << what.toStdString();
    }
}

TEST_F(ReportsMenuTest, ExportSaysWhereItGuardedAFormula) {
    // The description and the quantity both begin with a character on the list. But -40 is a
    // number and is written as it is, so only one field is counted.
    folder.write("part.dat", test::partsFile({{"P-1", "=SUM(A1)", "", "", "", "-40", "5"}}));
    frame->dispatch("Parts");
    platform.messages.clear();
    platform.fileChoices.push_back(folder.path("f.csv"));
    trigger("mnuexport");
    EXPECT_EQ(
        platform.messageTexts(),
        QStringList{"1 record exported to f.csv\r\n\r\n1 field beginning with =, +, -, @, a tab "
                    "or a line break has an apostrophe in front, so that a spreadsheet shows it "
                    "as text and does not run it as a formula."});
    EXPECT_TRUE(folder.read("f.csv").contains("\r\nP-1,,-40,'=SUM(A1),,5,"));
}

TEST_F(ReportsMenuTest, TheExportReportsItsProgress) {
    frame->dispatch("Parts");
    // Only work that begins after this point is counted.
    platform.longWorks.clear();
    platform.fileChoices.push_back(folder.path("stock.csv"));
    trigger("mnuexport");
    const int count = partsWindow()->engine().recordCount();
    ASSERT_EQ(platform.longWorks.size(), 1u);
    const auto& work = platform.longWorks[0];
    EXPECT_EQ(work.what, "Exporting the records");
    EXPECT_EQ(work.total, count);
    EXPECT_TRUE(work.ended);
    ASSERT_FALSE(work.steps.empty());
    // The last step has to reach the total, so the progress does not stop short of the end.
    EXPECT_EQ(work.steps.back(), count);
}

}  // namespace
}  // namespace tolvern
