#pragma once
// The reorder report window `frmReorder`: the parts below their minimum,
// grouped by supplier in a tree whose columns sort, with Print and Export
// CSV (both in the order shown) and Refresh. Double-clicking a part shows it in the Parts Inventory
// book.

#include <QAbstractItemModel>
#include <QWidget>
#include <vector>

#include "gui/app_context.h"
#include "platform/window_platform.h"
#include "reports/reorder_report.h"

class QLabel;
class QTreeView;

namespace tolvern {

// The report as a tree: a row per supplier, under it a row per part.
class ReorderModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit ReorderModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}
    // Takes a new report, sorted as the last sort asked.
    void setReport(ReorderReport report);
    // In the order shown.
    const ReorderReport& report() const { return report_; }
    // The part a row stands for; none for a supplier's row.
    const ReorderLine* line(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Sorts the parts of every supplier by the column; the suppliers follow
    // the first column and stay by name under the others. Sorting here rather than through a proxy
    // takes half the time on tens of thousands of parts, and keeps the report in the order shown
    // for Print and Export CSV.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    // Where each supplier's row and each part's row went.
    struct Moves {
        std::vector<int> group;
        std::vector<std::vector<int>> line;
    };
    Moves applySort();

    ReorderReport report_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

class ReorderWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ReorderWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Reads "part.dat" again. Runs by itself after the Parts book writes its
    // file: at once where the report can be seen, else when it comes to the front.
    void refresh();
    // In the order shown, which Print and Export CSV follow.
    const ReorderReport& report() const { return model_->report(); }
    QTreeView* view() const { return view_; }
    // Shows the part of a row in the Parts Inventory book.
    void openPart(const QModelIndex& index);
    void print();
    void exportCsv();
    // Closes the window (inside the frame: its sub-window).
    void closeWindow();

  private:
    AppContext& ctx_;
    WindowPlatform platform_;  // its dialogs are its own
    ReorderModel* model_;
    QTreeView* view_;
    QLabel* summary_;
};

}  // namespace tolvern
