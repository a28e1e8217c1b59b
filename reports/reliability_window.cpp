/*
 * Shows the reliability report in a window: the machines in a table, two charts, and the repairs
 * of the machine chosen. refresh() reads the book into report_, hands both table models its
 * address and redraws; chooseMachine() is where the choices by table row, bar click and refresh
 * meet. A choice is a machine's index in the report, -1 for the records that could not be read, or
 * -2 for none, and chosen_ holds it. Since the models keep pointers and indexes into report_, it
 * is replaced only after they have let go of it.
 */
#include "reports/reliability_window.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "books/book_window.h"
#include "engine/attempt.h"
#include "engine/text_rules.h"
#include "gui/view_keys.h"
#include "platform/window_platform.h"
#include "reports/book_watch.h"
#include "reports/chart_loader.h"
#include "reports/reliability_charts.h"
#include "reports/reports_menu.h"

namespace tolvern {
namespace {

// compareMachines, isFigure and ReliabilityModel::data go by these positions, so a new column has
// to be added to each of them.
const char* const kMachineHeadings[] = {"Machine",  "Department",  "Repairs",    "Down Time (h)",
                                        "MTTR (h)", "MTBF (days)", "Last Repair"};
const char* const kRepairHeadings[] = {"Record#", "Enter Date", "Down Time (h)", "Problem"};
constexpr int kParetoBars = 20;

bool isFigure(int column) {
    return column >= 2 && column <= 5;
}

// How two machines compare under a column; none of the figures sorts lowest.
int compareMachines(const MachineRow& a, const MachineRow& b, int column) {
    auto number = [](std::optional<double> x, std::optional<double> y) {
        // Only x present gives 1, only y gives -1, neither gives 0, so missing figures come first
        // when ascending.
        if (!x || !y) return int(bool(x)) - int(bool(y));
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    };
    switch (column) {
        case 0:
            return naturalCompare(a.machine, b.machine);
        case 1:
            return naturalCompare(a.department, b.department);
        case 2:
            return number(a.repairCount(), b.repairCount());
        case 3:
            return number(a.downHours, b.downHours);
        case 4:
            return number(a.meanHours(), b.meanHours());
        case 5:
            return number(a.meanDaysBetween(), b.meanDaysBetween());
        default:
            if (a.lastRepair == b.lastRepair) return 0;
            if (!a.lastRepair.isValid() || !b.lastRepair.isValid())
                return a.lastRepair.isValid() ? 1 : -1;
            return a.lastRepair < b.lastRepair ? -1 : 1;
    }
}

QString dateText(const QDate& d) {
    return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("-");
}

QVariant rightAligned() {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace

// ---- The machines ----------------------------------------------------------

void ReliabilityModel::setReport(const ReliabilityReport* report, const QLocale& locale) {
    beginResetModel();
    report_ = report;
    locale_ = locale;
    order_.resize(report ? report->machines.size() : 0);
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
    endResetModel();
    sort(sortColumn_, sortOrder_);
}

// Turns a table row into a choice: -2 outside the table, -1 for the last row where there are
// unreadable records, else the machine's index in the report. With five machines and an unreadable
// record, rows 0 to 4 are machines and row 5 is -1.
int ReliabilityModel::machineAt(int row) const {
    if (row < 0 || row >= rowCount()) return -2;
    return row < int(order_.size()) ? order_[std::size_t(row)] : -1;
}

// The way back from machineAt, but here -1 as a result means no row. The choice -2 is in no list
// and gives that.
int ReliabilityModel::rowOf(int machine) const {
    if (machine == -1) return report_ && !report_->unreadable.empty() ? int(order_.size()) : -1;
    const auto at = std::find(order_.begin(), order_.end(), machine);
    return at == order_.end() ? -1 : int(at - order_.begin());
}

int ReliabilityModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !report_) return 0;
    return int(order_.size()) + (report_->unreadable.empty() ? 0 : 1);
}

int ReliabilityModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(std::size(kMachineHeadings));
}

QVariant ReliabilityModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !report_) return {};
    const int column = index.column();
    // Asked before the row is looked at, so the count in the unreadable row lines up with the
    // figures too.
    if (role == Qt::TextAlignmentRole && isFigure(column)) return rightAligned();
    const int machine = machineAt(index.row());
    if (machine == -1) {
        if (role == Qt::FontRole) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        if (role != Qt::DisplayRole) return {};
        if (column == 0) return QStringLiteral("(Could not be read)");
        if (column == 2) return int(report_->unreadable.size());
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    const MachineRow& m = report_->machines[std::size_t(machine)];
    switch (column) {
        case 0:
            return m.machine.isEmpty() ? QStringLiteral("(No machine name)") : m.machine;
        case 1:
            return m.department;
        case 2:
            return m.repairCount();
        case 3:
            // Figures are shown as text with one decimal; sorting goes by the numbers in the
            // report, so 2.5 comes before 10.0.
            return hoursText(locale_, m.downHours);
        case 4:
            return hoursText(locale_, m.meanHours());
        case 5:
            return hoursText(locale_, m.meanDaysBetween());
        default:
            return dateText(m.lastRepair);
    }
}

QVariant ReliabilityModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(kMachineHeadings[section]);
    if (role == Qt::TextAlignmentRole && isFigure(section)) return rightAligned();
    return {};
}

void ReliabilityModel::sort(int column, Qt::SortOrder order) {
    // Remembered even without a report: the constructor sets the order before there is one, and
    // setReport applies it.
    sortColumn_ = column;
    sortOrder_ = order;
    if (!report_ || column < 0) return;
    // Has to come before the persistent indexes are fetched, as views may add theirs on this
    // signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> machinesBefore;
    // Rows are about to change, so each index is remembered by its machine and looked up again
    // after the sort. This is what keeps the selection on the same machine.
    for (const QModelIndex& i : before) machinesBefore.push_back(machineAt(i.row()));
    // Only machines are in order_, so the unreadable row stays last in both directions. Descending
    // turns the test round and not the list, which leaves equal machines in the order they had.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int c = compareMachines(report_->machines[std::size_t(a)],
                                      report_->machines[std::size_t(b)], column);
        return order == Qt::DescendingOrder ? c > 0 : c < 0;
    });
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOf(machinesBefore[std::size_t(i)]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- The repairs -----------------------------------------------------------

void RepairListModel::setRepairs(const ReliabilityReport* report, std::vector<int> repairs,
                                 const QLocale& locale) {
    // As with the machines, the report is pointed to and must outlive its use here; `repairs` are
    // indexes into it.
    beginResetModel();
    report_ = report;
    repairs_ = std::move(repairs);
    locale_ = locale;
    endResetModel();
}

// Null for a row outside the list, including the -1 of an invalid index, so data() and openRepair
// need no test of their own.
const Repair* RepairListModel::repairAt(int row) const {
    if (!report_ || row < 0 || row >= int(repairs_.size())) return nullptr;
    return &report_->repairs[std::size_t(repairs_[std::size_t(row)])];
}

int RepairListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(repairs_.size());
}

int RepairListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(std::size(kRepairHeadings));
}

QVariant RepairListModel::data(const QModelIndex& index, int role) const {
    const Repair* r = repairAt(index.row());
    if (!r) return {};
    if (role == Qt::TextAlignmentRole && index.column() == 2) return rightAligned();
    if (role != Qt::DisplayRole) return {};
    // What was read, or what was typed where it could not be.
    auto typed = [](const QString& text) { return u'"' + text + u'"'; };
    // A date or time left blank shows as two quotation marks with nothing between; the last column
    // says what is wrong.
    switch (index.column()) {
        case 0:
            return r->key();
        case 1:
            return r->date.isValid() ? dateText(r->date) : typed(r->dateText);
        case 2:
            return r->hours ? hoursText(locale_, r->hours) : typed(r->downText);
        default:
            return r->problem();
    }
}

QVariant RepairListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(kRepairHeadings[section]);
    return {};
}

// ---- The window ------------------------------------------------------------

ReliabilityWindow::ReliabilityWindow(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmReliability"));
    setWindowTitle(QStringLiteral("Machine Reliability"));

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("lblSummary"));
    summary_->setAccessibleDescription(QStringLiteral("Summary of the report"));

    auto tableView = [this](const QString& name, const QString& accessible) {
        auto* view = new QTableView(this);
        view->setObjectName(name);
        view->setAccessibleName(accessible);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setAlternatingRowColors(true);
        // Tab leaves the table for the next control instead of walking through its cells.
        view->setTabKeyNavigation(false);
        view->verticalHeader()->hide();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->horizontalHeader()->setHighlightSections(false);
        return view;
    };
    machineModel_ = new ReliabilityModel(this);
    machines_ = tableView(QStringLiteral("lstMachines"), QStringLiteral("Machines"));
    machines_->setModel(machineModel_);
    machines_->setSortingEnabled(true);
    // Down Time, largest first. Sorting is enabled first so that this reaches the model, which has
    // no report yet and only notes the column.
    machines_->horizontalHeader()->setSortIndicator(3, Qt::DescendingOrder);
    summary_->setBuddy(machines_);

    repairModel_ = new RepairListModel(this);
    repairs_ = tableView(QStringLiteral("lstRepairs"), QStringLiteral("Repairs"));
    repairs_->setModel(repairModel_);
    repairs_->horizontalHeader()->setStretchLastSection(true);
    repairsCaption_ = new QLabel(this);
    repairsCaption_->setObjectName(QStringLiteral("lblRepairs"));
    // The caption's mnemonic, Alt+I, moves to the list through this.
    repairsCaption_->setBuddy(repairs_);

    // Where the charts module cannot be loaded the window still shows its
    // tables, and says in the charts' place why there are no pictures.
    QString noCharts;
    auto chartView = [this, &noCharts](const QString& name, const QString& accessible,
                                       QWidget*& widget) {
        // A null chart is a normal result: the caller's pointer stays null, a label takes the
        // widget's place in the layout, and showCharts, chooseMachine, printOut and saveChart each
        // test for it.
        ChartView* chart = makeChartView(this, &noCharts);
        if (!chart) {
            const QString text = QStringLiteral("The chart cannot be shown: %1").arg(noCharts);
            auto* label = new QLabel(text, this);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignCenter);
            label->setAccessibleName(text);
            widget = label;
        } else {
            widget = chart->widget();
            // Named by what it shows once it shows it (showChart).
            widget->setAccessibleName(accessible);
            widget->setAccessibleDescription(accessible);
            widget->setMinimumSize(280, 220);
            // Tab passes the pictures by; what a click on a bar does can be done by key in the
            // machines table.
            widget->setFocusPolicy(Qt::NoFocus);
        }
        widget->setObjectName(name);
        return chart;
    };
    QWidget* paretoWidget = nullptr;
    QWidget* monthsWidget = nullptr;
    pareto_ = chartView(QStringLiteral("chtPareto"), QStringLiteral("Down time by machine"),
                        paretoWidget);
    months_ =
        chartView(QStringLiteral("chtMonths"), QStringLiteral("Repairs by month"), monthsWidget);

    auto* printButton = new QPushButton(QStringLiteral("&Print"), this);
    printButton->setObjectName(QStringLiteral("cmdPrint"));
    auto* previewButton = new QPushButton(QStringLiteral("Pre&view"), this);
    previewButton->setObjectName(QStringLiteral("cmdPreview"));
    auto* chartButton = new QPushButton(QStringLiteral("Save Ch&art"), this);
    chartButton->setObjectName(QStringLiteral("cmdSaveChart"));
    auto* chartMenu = new QMenu(chartButton);
    chartMenu->addAction(QStringLiteral("&Down Time by Machine..."), this,
                         [this] { saveChart(pareto_); });
    chartMenu->addAction(QStringLiteral("Repairs by &Month..."), this,
                         [this] { saveChart(months_); });
    chartButton->setMenu(chartMenu);
    chartButton->setEnabled(pareto_ && months_);
    auto* exportButton = new QPushButton(QStringLiteral("&Export CSV"), this);
    exportButton->setObjectName(QStringLiteral("cmdExport"));
    // Alt+R belongs to the frame's Reports menu.
    auto* refreshButton = new QPushButton(QStringLiteral("Refre&sh"), this);
    refreshButton->setObjectName(QStringLiteral("cmdRefresh"));
    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setObjectName(QStringLiteral("cmdClose"));

    auto* charts = new QSplitter(Qt::Horizontal, this);
    charts->addWidget(paretoWidget);
    charts->addWidget(monthsWidget);
    // Alt+R belongs to the frame's Reports menu, so the list below goes by Alt+I.
    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(repairsCaption_);
    lowerLayout->addWidget(repairs_, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(machines_);
    split->addWidget(charts);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 4);
    split->setStretchFactor(2, 2);
    split->setChildrenCollapsible(false);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {printButton, previewButton, chartButton, exportButton, refreshButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(summary_);
    outer->addWidget(split, 1);
    outer->addLayout(buttons);

    connect(printButton, &QPushButton::clicked, this, &ReliabilityWindow::print);
    connect(previewButton, &QPushButton::clicked, this, &ReliabilityWindow::preview);
    connect(exportButton, &QPushButton::clicked, this, &ReliabilityWindow::exportCsv);
    connect(refreshButton, &QPushButton::clicked, this, &ReliabilityWindow::refresh);
    connect(closeButton, &QPushButton::clicked, this, &ReliabilityWindow::closeWindow);
    // setModel made this selection model, so the connection comes after it; giving the view
    // another model would lose it.
    connect(machines_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ReliabilityWindow::machineRowChanged);
    connect(repairs_, &QTableView::doubleClicked, this, &ReliabilityWindow::openRepair);
    onEnter(repairs_, [this] { openRepair(repairs_->currentIndex()); });
    // Enter on a machine goes down to its repairs.
    onEnter(machines_, [this] {
        repairs_->setFocus();
        // Starts on the first repair only when none is current, so going back and forth keeps the
        // place.
        if (repairModel_->rowCount() > 0 && !repairs_->currentIndex().isValid())
            repairs_->setCurrentIndex(repairModel_->index(0, 0));
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape closes the window only while the focus is in it or in one of its children.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ReliabilityWindow::closeWindow);

    resize(1000, 720);
    // refresh() fills the widgets and models made above, so it comes after them; the watch on
    // "record.dat" is given the same function.
    refresh();
    new BookWatch(ctx_, this, QStringLiteral("record.dat"), [this] { refresh(); });
}

void ReliabilityWindow::refresh() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QLocale locale = ctx_.platform.locale();
    // The machine chosen stays chosen where it still is in the book.
    QString chosenKey;
    // Remembered by caption because the index may mean another machine once the report is rebuilt
    // and sorted anew. Taken now, while chosen_ still fits report_.
    if (chosen_ >= 0) chosenKey = machineCaption(report_.machines[std::size_t(chosen_)]);
    const int wasChosen = chosen_;
    QString problem;
    ReliabilityReport fresh;
    // When the read fails, `fresh` stays an empty report, so the window is cleared and the summary
    // line tells the reason.
    if (!attempt([&] {
            fresh = buildReliabilityReport(
                ctx_.fs, ctx_.folder.filePath(QStringLiteral("record.dat")), locale);
        }))
        problem = QStringLiteral("\"record.dat\" could not be read.");
    // From here to the new setReport nothing may refer to the old report: chosen_ and the two
    // models hold indexes into its lists, which the move replaces.
    chosen_ = -2;
    repairModel_->setRepairs(nullptr, {}, locale);
    machineModel_->setReport(nullptr, locale);
    report_ = std::move(fresh);
    machineModel_->setReport(&report_, locale);
    machines_->resizeColumnsToContents();
    // Content width plus two average characters, but no more than 40 of them, so that one long
    // name cannot take up the table.
    const int widest = machines_->fontMetrics().averageCharWidth() * 40;
    for (int c = 0; c < machineModel_->columnCount(); ++c)
        machines_->setColumnWidth(
            c, std::min(machines_->columnWidth(c) + machines_->fontMetrics().averageCharWidth() * 2,
                        widest));
    QGuiApplication::restoreOverrideCursor();

    // Tries in turn the machine chosen before, the unreadable row if that was chosen and there
    // still is one, the report's first machine, which has the most down time, and else no choice.
    int machine = -2;
    for (std::size_t i = 0; i < report_.machines.size(); ++i)
        if (!chosenKey.isEmpty() && machineCaption(report_.machines[i]) == chosenKey)
            machine = int(i);
    if (machine == -2 && wasChosen == -1 && !report_.unreadable.empty()) machine = -1;
    if (machine == -2 && !report_.machines.empty()) machine = 0;
    showCharts();
    chooseMachine(machine);

    QString text = problem;
    if (text.isEmpty()) {
        text = report_.machines.empty()
                   ? QStringLiteral("No repairs in Machine Records (%1 read).")
                         .arg(report_.recordsScanned)
                   : QStringLiteral("%1 repairs of %2 machines, %3 hours down in all.")
                         .arg(report_.repairs.size())
                         .arg(report_.machines.size())
                         .arg(hoursText(locale, report_.downHours()));
        if (!report_.unreadable.empty())
            text += QStringLiteral(" %1 with a date or down time that could not be read.")
                        .arg(report_.unreadable.size());
    }
    summary_->setText(text);
    summary_->setAccessibleName(text);
}

void ReliabilityWindow::showCharts() {
    if (!pareto_) return;
    // Copied into the click handler, which runs after this function has returned. The machine
    // numbers in it fit only the present report_, so refresh() has to call this again after each
    // rebuild.
    const std::vector<ParetoBar> bars = tolvern::paretoBars(report_, kParetoBars);
    // A click on a bar chooses its machine.
    showChart(pareto_, paretoChart(report_, bars), [this, bars](int index) {
        if (index >= 0 && index < int(bars.size())) chooseMachine(bars[std::size_t(index)].machine);
    });
}

void ReliabilityWindow::showChart(ChartView* view, const BarLineChart& chart,
                                  std::function<void(int)> barClicked) {
    view->showChart(chart, std::move(barClicked));
    // A screen reader hears which machine's months are drawn, not only the kind.
    view->widget()->setAccessibleName(chart.title);
}

void ReliabilityWindow::machineRowChanged() {
    const int machine = machineModel_->machineAt(machines_->currentIndex().row());
    // chooseMachine moves the table's current row, which leads back here; chosen_ is set by then,
    // so it ends. -2 means no current row and leaves the choice alone.
    if (machine != chosen_ && machine != -2) chooseMachine(machine);
}

void ReliabilityWindow::chooseMachine(int machine) {
    const QLocale locale = ctx_.platform.locale();
    // Set before the table is touched below, or machineRowChanged would start the choice over
    // again.
    chosen_ = machine;
    std::vector<int> repairs;
    QString caption;
    if (machine >= 0 && machine < int(report_.machines.size())) {
        const MachineRow& m = report_.machines[std::size_t(machine)];
        repairs = m.repairs;
        caption = machineCaption(m);
        repairsCaption_->setText(
            QStringLiteral("Repa&irs of %1 (%2):").arg(caption).arg(repairs.size()));
    } else if (machine == -1) {
        repairs = report_.unreadable;
        repairsCaption_->setText(
            QStringLiteral("Repa&irs that could not be read (%1):").arg(repairs.size()));
    } else {
        chosen_ = -2;
        repairsCaption_->setText(QStringLiteral("Repa&irs:"));
    }
    repairsCaption_->setAccessibleName(QString(repairsCaption_->text()).remove(u'&'));
    // After the captions, because the list is moved away here and its size would be gone.
    repairModel_->setRepairs(&report_, std::move(repairs), locale);
    repairs_->resizeColumnsToContents();
    // Without a machine the months are empty and so is the caption, which gives a bare chart
    // titled "Repairs by Month" and clears the last machine's.
    if (months_)
        showChart(
            months_,
            monthChart(chosen_ >= 0 ? monthsOf(report_, chosen_) : std::vector<MonthFigures>{},
                       caption),
            {});
    // A bar click or a refresh can get here with the table on another row; a choice made in the
    // table is there already. With no choice rowOf gives -1 and the current row stays.
    const int row = machineModel_->rowOf(chosen_);
    if (row >= 0 && machines_->currentIndex().row() != row)
        machines_->setCurrentIndex(machineModel_->index(row, 0));
}

void ReliabilityWindow::openRepair(const QModelIndex& index) {
    const Repair* r = repairModel_->repairAt(index.row());
    if (!r) return;
    // Copied because r points into report_, which a refresh replaces. It is the record's place in
    // the file, not the number the user gave.
    const int record = r->record;
    // As the Search window's look-ups: a failure ends it silently.
    attempt([&] {
        // The cast gives null if no BookWindow was opened, and nothing happens.
        if (auto* book = qobject_cast<BookWindow*>(ctx_.registry.open(QStringLiteral("Form3"))))
            book->engine().showRecordNumber(record);
    });
}

PrintDocument ReliabilityWindow::printOut() {
    std::vector<ReportPicture> pictures;
    for (ChartView* view : {pareto_, months_}) {
        if (!view) continue;
        // At least 400 by 200, so a chart squeezed to 300 by 150 is drawn at 400 by 200 with
        // aspect 0.5; the width under the division cannot be 0.
        const QSize size = view->shownSize().expandedTo(QSize(400, 200));
        pictures.push_back({view->svg(size), double(size.height()) / size.width(), view->title()});
    }
    // Prints the report as last read, not the file as it is now, and the table in the report's
    // order.
    return reliabilityPrintOut(report_, ctx_.platform.locale(),
                               dateStamp(ctx_.platform.locale(), ctx_.platform.today()), pictures);
}

void ReliabilityWindow::print() {
    // printOut() runs inside the attempt, so a failure while the charts are drawn brings up the
    // same message as one in printing.
    if (!attempt([&] { ctx_.platform.print(printOut()); }))
        ctx_.platform.messageBox(QStringLiteral("The report could not be printed."),
                                 style::kExclamation, kAppTitle);
}

void ReliabilityWindow::preview() {
    ctx_.platform.preview(printOut(), windowTitle(), [this](QObject* preview) {
        // Built around the preview object handed in, so that the file question is asked through it
        // and not through this window.
        WindowPlatform asking(ctx_.platform, preview);
        return askExportTarget(ctx_, asking, QStringLiteral("Save PDF"), QStringLiteral("pdf"),
                               ctx_.folder.filePath(QStringLiteral("Machine Reliability.pdf")));
    });
}

void ReliabilityWindow::saveChart(ChartView* view) {
    if (!view) return;
    const QString start = view == pareto_ ? QStringLiteral("down-time-by-machine.png")
                                          : QStringLiteral("repairs-by-month.png");
    const auto target = askExportTarget(ctx_, QStringLiteral("Save Chart"), QStringLiteral("png"),
                                        ctx_.folder.filePath(start),
                                        QStringLiteral("PNG or SVG pictures|*.png *.svg"));
    if (!target) return;
    // SVG where the name asks for it, else PNG, sharp enough to print.
    const bool svg =
        QFileInfo(*target).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
    // Only the suffix decides: "a.SVG" is SVG, a name with another suffix or none gets PNG. The
    // picture is made before the file is written.
    const QByteArray bytes = svg ? view->svg(view->shownSize()) : view->png();
    writeExport(ctx_.platform, *target, [&] { writeWholeFile(ctx_.fs, *target, bytes); });
}

void ReliabilityWindow::exportCsv() {
    const auto target =
        askExportTarget(ctx_, QStringLiteral("Export Machine Reliability"), QStringLiteral("csv"),
                        ctx_.folder.filePath(QStringLiteral("reliability.csv")));
    if (!target) return;
    CsvExportResult result;
    if (writeExport(ctx_.platform, *target,
                    [&] { result = writeReliabilityCsv(ctx_.fs, report_, *target); }))
        ctx_.platform.messageBox(exportedMessage(result.records, QStringLiteral("row"),
                                                 QStringLiteral("rows"), *target, result.guarded),
                                 style::kInformation, kAppTitle);
}

void ReliabilityWindow::closeWindow() {
    closeChildWindow(this);
}

}  // namespace tolvern
