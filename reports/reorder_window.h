#pragma once
// The reorder report window `frmReorder`: the parts below their minimum,
// grouped by supplier in a tree whose columns sort, with Print and Export
// CSV (both in the order shown) and Refresh. Double-clicking a part shows it in the Parts Inventory
// book.

#include <QAbstractItemModel>
#include <QWidget>

#include "app/app_context.h"
#include "reports/reorder_report.h"

class QLabel;
class QSortFilterProxyModel;
class QTreeView;

namespace tolvern {

// The report as a tree: a row per supplier, under it a row per part.
class ReorderModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    // Numbers for the numeric columns, text for the others; suppliers sort
    // by name under every column.
    static constexpr int SortRole = Qt::UserRole;

    explicit ReorderModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}
    void setReport(ReorderReport report);
    const ReorderReport& report() const { return report_; }
    // The part a row stands for; none for a supplier's row.
    const ReorderLine* line(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    ReorderReport report_;
};

class ReorderWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ReorderWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Reads "part.dat" again.
    void refresh();
    const ReorderReport& report() const { return model_->report(); }
    QTreeView* view() const { return view_; }
    // Shows the part of a row of the view in the Parts Inventory book.
    void openPart(const QModelIndex& viewIndex);
    // The report in the order the view shows it, which Print and Export CSV
    // follow.
    ReorderReport shownReport() const;
    void print();
    void exportCsv();
    // Closes the window (inside the frame: its sub-window).
    void closeWindow();

  private:
    AppContext& ctx_;
    ReorderModel* model_;
    QSortFilterProxyModel* proxy_;
    QTreeView* view_;
    QLabel* summary_;
};

}  // namespace tolvern
