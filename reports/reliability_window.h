#pragma once
// The machine reliability window `frmReliability`: a table of the machines
// (sortable by any column, the unreadable records in a row of their own),
// the Pareto chart of down time and the chosen machine's months, and the
// chosen machine's repairs, each opening its record in Machine Records.
// Print and Print Preview, the charts as PNG or SVG, the table as CSV.

#include <QAbstractTableModel>
#include <QWidget>
#include <vector>

#include "gui/app_context.h"
#include "reports/chart_view.h"
#include "reports/reliability_report.h"

class QLabel;
class QTableView;

namespace tolvern {

// A row per machine, then the unreadable records' row, which stays last
// under every sort.
class ReliabilityModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;
    void setReport(const ReliabilityReport* report, const QLocale& locale);
    // The machine of a row; -1 for the unreadable records' row.
    int machineAt(int row) const;
    int rowOf(int machine) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    const ReliabilityReport* report_ = nullptr;
    QLocale locale_;
    std::vector<int> order_;  // machines in the order shown
    int sortColumn_ = 3;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};

// The repairs of one machine, or the unreadable records with the reason.
class RepairListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRepairs(const ReliabilityReport* report, std::vector<int> repairs,
                    const QLocale& locale);
    const Repair* repairAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const ReliabilityReport* report_ = nullptr;
    std::vector<int> repairs_;
    QLocale locale_;
};

class ReliabilityWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ReliabilityWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Reads "record.dat" again; runs by itself after Machine Records writes it.
    void refresh();
    const ReliabilityReport& report() const { return report_; }
    // The machine whose months and repairs are shown; -1 for the unreadable
    // records, -2 for none.
    int chosenMachine() const { return chosen_; }
    void chooseMachine(int machine);
    QTableView* machineView() const { return machines_; }
    QTableView* repairView() const { return repairs_; }
    // Opens the repair of a row of the repair list in Machine Records.
    void openRepair(const QModelIndex& index);
    void print();
    void preview();
    void exportCsv();
    void closeWindow();

  private:
    // Asks for a PNG or SVG file name and saves the chart.
    void saveChart(ChartView* view);
    PrintDocument printOut();
    void showCharts();
    void showChart(ChartView* view, const BarLineChart& chart, std::function<void(int)> barClicked);
    void machineRowChanged();
    AppContext& ctx_;
    ReliabilityReport report_;
    int chosen_ = -2;
    ReliabilityModel* machineModel_;
    RepairListModel* repairModel_;
    QTableView* machines_;
    QTableView* repairs_;
    // Null where the charts module could not be loaded.
    ChartView* pareto_;
    ChartView* months_;
    QLabel* summary_;
    QLabel* repairsCaption_;
};

}  // namespace tolvern
