// The machine reliability window in the real frame, offscreen: the table
// against the charts, a click on a bar, the repairs opening their records,
// the unreadable row, print, preview, chart files, CSV and the refresh
// after Machine Records writes.
#include "reports/reliability_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/main_window.h"
#include "books/book_window.h"
#include "platform/print_layout.h"
#include "tests/reports/machine_fixture.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// Records are numbered from 1 in this order, so the unreadable date is record 4 and the second R5
// is record 6. The down times add up to 24 + 3 = 27 hours for Oven, 2.5 + 1.5 = 4 for Press 4 and
// 1.25 + 0.75 = 2 for Lathe, which gives them the rows 0, 1 and 2 the tests ask for.
const std::initializer_list<test::RepairRecord> kBook = {
    {"R1", "Stamping", "Press 4", " Jan 10 2024", "2.5"},
    {"R2", "Stamping", "Press 4", "Feb 9 2024", "90 min"},
    {"R3", "Paint", "Oven", "Jan 5 2024", "1 day"},
    {"R4", "Paint", "Oven", "someday", "3 h"},
    {"R5", "Stamping", "Lathe", "Feb 1 2024", "1:15"},
    {"R5", "Stamping", "Lathe", "Mar 1 2024", "0:45"},  // the same key again
    {"", "", "", "", ""},
};

class ReliabilityWindowTest : public ::testing::Test {
  protected:
    // record.dat is on disk before the frame exists. aboutToShow is emitted by hand because
    // triggering an action does not open its menu.
    ReliabilityWindowTest() {
        platform.userLocale = QLocale(QLocale::English, QLocale::UnitedStates);
        folder.write("record.dat", test::repairsFile(kBook));
        frame = std::make_unique<MainWindow>(platform, PosixFileSystem::instance(), folder.dir());
        frame->resize(1280, 1000);
        frame->show();
        auto* menu = frame->findChild<QMenu*>("mnureports");
        emit menu->aboutToShow();
        menu->findChild<QAction*>("mnureliability")->trigger();
        window = qobject_cast<ReliabilityWindow*>(frame->registry().window("frmReliability"));
    }
    // The subwindows close while the frame and the platform still exist. window points into the
    // frame and is not to be used after this.
    ~ReliabilityWindowTest() override {
        frame->mdiArea()->closeAllSubWindows();
        frame.reset();
    }
    QString cell(QTableView* view, int row, int column) {
        return view->model()->index(row, column).data().toString();
    }
    // The bars a chart shows, read from the chart itself.
    QBarSet* barsOf(const char* name) const {
        // Each step gives null when its part is missing: value(0) on an empty list is a null
        // pointer, and so is a failed cast. The bar set belongs to the chart, so it has to be
        // asked for again once the chart has been replaced.
        auto* view = window->findChild<QChartView*>(name);
        QChart* chart = view ? view->chart() : nullptr;
        auto* series = chart ? qobject_cast<QBarSeries*>(chart->series().value(0)) : nullptr;
        return series ? series->barSets().value(0) : nullptr;
    }
    QBarSet* paretoBars() const { return barsOf("chtPareto"); }
    QBarSet* monthBars() const { return barsOf("chtMonths"); }
    // Saves a chart as the user does, through the Save Chart button's menu.
    void saveChart(int which, const QString& path) {
        // The answer is queued first, since the save asks for it while the action is still
        // running.
        platform.fileChoices.push_back(path);
        window->findChild<QPushButton*>("cmdSaveChart")->menu()->actions().at(which)->trigger();
    }
    BookWindow* machineRecords() {
        return qobject_cast<BookWindow*>(frame->registry().window("Form3"));
    }

    // The frame is built on the folder and the platform. Members are destroyed in reverse order,
    // so these two have to be declared before it.
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    std::unique_ptr<MainWindow> frame;
    // Not owned. It stays null when the menu entry does not bring the window up, which is why each
    // test here begins by asserting it.
    ReliabilityWindow* window = nullptr;
};

TEST_F(ReliabilityWindowTest, TheChartsShowTheTablesFigures) {
    ASSERT_TRUE(window);
    QTableView* table = window->machineView();
    // Most down time first, then the unreadable records' row.
    ASSERT_EQ(table->model()->rowCount(), 4);
    EXPECT_EQ(cell(table, 0, 0), "Oven");
    // One day counts as 24 hours, and the 3 hours of R4 are added although its date cannot be
    // read.
    EXPECT_EQ(cell(table, 0, 3), "27.0");
    EXPECT_EQ(cell(table, 3, 0), "(Could not be read)");
    EXPECT_EQ(cell(table, 3, 2), "1");
    QBarSet* bars = paretoBars();
    ASSERT_TRUE(bars);
    // Three bars for four rows, as the unreadable records have no bar. Bar n must be the machine
    // in row n, compared as the table prints it, to one decimal.
    ASSERT_EQ(bars->count(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(QString::number(bars->at(row), 'f', 1), cell(table, row, 3)) << row;
    // Sorting the table leaves the unreadable row last.
    table->sortByColumn(0, Qt::AscendingOrder);
    // An opening bracket sorts before the letters, so the check of row 3 shows that the last row
    // is held there and not sorted there.
    EXPECT_EQ(cell(table, 0, 0), "Lathe");
    EXPECT_EQ(cell(table, 3, 0), "(Could not be read)");
    // The chosen machine's months: the first one (Oven) at the start.
    ASSERT_TRUE(monthBars());
    // Oven has two repairs, but R4 has no month to go to, which leaves one bar of height 1.
    EXPECT_EQ(monthBars()->count(), 1);
    EXPECT_EQ(monthBars()->at(0), 1);
    // A screen reader hears what each chart shows, and what kind it is.
    auto* months = window->findChild<QChartView*>("chtMonths");
    EXPECT_EQ(months->accessibleName(), "Repairs by Month: Oven (Paint)");
    EXPECT_EQ(months->accessibleDescription(), "Repairs by month");
    EXPECT_EQ(window->findChild<QChartView*>("chtPareto")->accessibleName(),
              "Down Time by Machine");
    window->chooseMachine(1);
    EXPECT_EQ(months->accessibleName(), "Repairs by Month: Press 4 (Stamping)");
}

TEST_F(ReliabilityWindowTest, AClickOnABarChoosesItsMachine) {
    ASSERT_TRUE(window);
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    frame->mdiArea()->setActiveSubWindow(sub);
    auto* view = window->findChild<QChartView*>("chtPareto");
    ASSERT_TRUE(view);
    // The point to click is worked out from the chart's laid-out size, so the view needs its width
    // and the waiting events have to be handled first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible() && view->width() > 100; }, 60000));
    QApplication::processEvents();
    QChart* chart = view->chart();
    auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
    ASSERT_TRUE(series);
    // The middle of the second bar (Press 4).
    const QPointF inChart = chart->mapToPosition(QPointF(1, paretoBars()->at(1) / 2), series);
    // Category n of a bar series is centred on x = n, so x = 1 at half the height lies inside the
    // second bar. The point goes from chart to scene to viewport, whose coordinates the click
    // uses.
    const QPoint at = view->mapFromScene(chart->mapToScene(inChart));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    (void)QTest::qWaitFor([&] { return window->chosenMachine() == 1; }, 60000);
    ASSERT_EQ(window->chosenMachine(), 1);
    EXPECT_EQ(cell(window->machineView(), window->machineView()->currentIndex().row(), 0),
              "Press 4");
    EXPECT_EQ(window->repairView()->model()->rowCount(), 2);
    ASSERT_TRUE(monthBars());
    EXPECT_EQ(monthBars()->count(), 2);  // January and February
}

TEST_F(ReliabilityWindowTest, EnterOpensTheRecordByItsNumber) {
    ASSERT_TRUE(window);
    window->chooseMachine(2);  // Lathe: its two repairs share the key "R5"
    QTableView* repairs = window->repairView();
    ASSERT_EQ(repairs->model()->rowCount(), 2);
    // The list can take the focus only in the active window, so the frame, the subwindow and the
    // list are made active in that order.
    QApplication::setActiveWindow(frame.get());
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    repairs->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return repairs->hasFocus(); }, 60000));
    repairs->setCurrentIndex(repairs->model()->index(1, 0));
    QTest::keyClick(repairs, Qt::Key_Return);
    BookWindow* book = machineRecords();
    ASSERT_TRUE(book);
    // Looking for the key R5 would stop at record 5, the first that has it. Record 6 shows that
    // the row carries its record number.
    EXPECT_EQ(book->engine().currentRecord(), 6);
    EXPECT_EQ(book->fieldText("rec4"), "Mar 1 2024");
    // The unreadable records' row lists them; a double click opens one.
    window->chooseMachine(-1);
    ASSERT_EQ(repairs->model()->rowCount(), 1);
    EXPECT_EQ(cell(repairs, 0, 0), "R4");
    EXPECT_EQ(cell(repairs, 0, 1), "\"someday\"");
    EXPECT_EQ(cell(repairs, 0, 3), "date not understood");
    window->openRepair(repairs->model()->index(0, 0));
    EXPECT_EQ(book->engine().currentRecord(), 4);
}

// A chart the window replaces is deleted then, not kept until the window goes.
TEST_F(ReliabilityWindowTest, AReplacedChartIsDeleted) {
    // A QPointer turns null when its object is deleted. QChartView::setChart leaves the former
    // chart to its caller, so the window has to delete it.
    ASSERT_TRUE(window);
    auto* months = window->findChild<QChartView*>("chtMonths");
    auto* pareto = window->findChild<QChartView*>("chtPareto");
    ASSERT_TRUE(months && pareto);
    const QPointer<QChart> monthsBefore = months->chart();
    const QPointer<QChart> paretoBefore = pareto->chart();
    window->chooseMachine(1);
    EXPECT_TRUE(monthsBefore.isNull());
    ASSERT_TRUE(monthBars());
    EXPECT_EQ(monthBars()->count(), 2);
    const QPointer<QChart> monthsChosen = months->chart();
    window->refresh();
    EXPECT_TRUE(monthsChosen.isNull());
    EXPECT_TRUE(paretoBefore.isNull());
    ASSERT_TRUE(paretoBars());
    EXPECT_EQ(paretoBars()->count(), 3);
}

TEST_F(ReliabilityWindowTest, PrintsPreviewsAndSavesThroughTheCommonPaths) {
    ASSERT_TRUE(window);
    window->print();
    ASSERT_EQ(platform.printed.size(), 1u);
    QStringList lines;
    // A chart stands in the text grid as its title in brackets, which is how both are found among
    // the lines of all pages.
    for (const QStringList& page : renderGrid(platform.printed[0], 120, 400)) lines += page;
    EXPECT_TRUE(lines.contains("[Down Time by Machine]")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("[Repairs by Month: Oven (Paint)]"));
    window->findChild<QPushButton*>("cmdPreview")->click();
    ASSERT_EQ(platform.previewed.size(), 1u);
    EXPECT_EQ(platform.previewed[0].caption, "Machine Reliability");

    // The chart as SVG and as PNG, the table as CSV.
    saveChart(0, folder.path("pareto.svg"));
    EXPECT_TRUE(folder.read("pareto.svg").contains("<svg"));
    saveChart(1, folder.path("months"));
    EXPECT_TRUE(folder.read("months.png").startsWith("\x89PNG"));
    platform.fileChoices.push_back(folder.path("rel.csv"));
    window->exportCsv();
    // Oven's 2 repairs over 27.0 hours make 13.5 on average. The date at the end is that of R3,
    // the only one that can be read.
    EXPECT_TRUE(
        QString::fromUtf8(folder.read("rel.csv")).contains("Oven,Paint,2,27.0,13.5,,2024-01-05"))
        << folder.read("rel.csv").toStdString();
    // A book's own file is refused as a target.
    platform.fileChoices.push_back(folder.path("record.dat"));
    window->exportCsv();
    EXPECT_EQ(folder.read("record.dat"), test::repairsFile(kBook));
}

TEST_F(ReliabilityWindowTest, RefreshesWhenMachineRecordsWrites) {
    ASSERT_TRUE(window);
    frame->dispatch("Record");
    BookWindow* book = machineRecords();
    ASSERT_TRUE(book);
    book->engine().last();
    book->engine().next();  // the empty record at the end
    book->setFieldText("rec11", "R9");
    book->setFieldText("rec1", "Paint");
    book->setFieldText("rec2", "Oven");
    book->setFieldText("rec4", "Mar 3 2024");
    book->setFieldText("rec7", "5");
    book->engine().newRecord();
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    frame->mdiArea()->setActiveSubWindow(sub);
    (void)QTest::qWaitFor([&] { return window->report().repairs.size() == 7u; }, 60000);
    // Six repairs at first, as R4 is counted and the blank record is not, then R9. Its 5 hours
    // take Oven from 27 to 32.
    ASSERT_EQ(window->report().repairs.size(), 7u);
    EXPECT_EQ(cell(window->machineView(), 0, 3), "32.0");
    EXPECT_EQ(paretoBars()->at(0), 32);
}

}  // namespace
}  // namespace tolvern
