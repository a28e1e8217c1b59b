#pragma once
// The reorder report window `frmReorder`: the parts below their minimum,
// grouped by supplier in a tree whose columns sort, with Print and Export
// CSV (both in the order shown) and Refresh. Double-clicking a part shows it in the Parts Inventory
// book.

#include <QAbstractItemModel>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <set>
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
    // A copy in the order shown, for Print and Export CSV.
    ReorderReport report() const;
    // The parts and suppliers counted, whatever their order.
    const ReorderReport& counts() const { return report_; }
    // Puts what record `record` gives the report now (its line, or none) in
    // place of what the report showed for it: its row changed, added or
    // taken out where the sort in force puts it, the other rows left as
    // they are. The row of its supplier where the report did not have that
    // supplier before (its row is new), else none.
    QModelIndex updateRecord(int record, std::optional<ReorderLine> now);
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
    bool sorted() const;
    void makeKey(ReorderLine& line) const;
    bool lineBefore(const ReorderLine& a, const ReorderLine& b) const;
    // The lines' indexes in the order lineBefore gives them.
    void sortLines(const std::vector<ReorderLine>& lines, std::vector<std::size_t>& order) const;
    bool groupBefore(const SupplierGroup& a, const std::u16string& keyA, const SupplierGroup& b,
                     const std::u16string& keyB) const;
    // The groups' indexes in the order shown.
    std::vector<int> groupOrder() const;
    // Group g stands where the sort puts it among its neighbours.
    bool groupOrderHolds(std::size_t g) const;
    // Takes out the line of one record and puts another in, then the groups
    // in their order, as one change of the layout; the row of the group
    // made for `putIn` (-1: none made).
    int restructure(std::optional<int> takeOut, std::optional<ReorderLine> putIn);

    // The lines stay where they were read or put in; each group's rows
    // go through its order, so a sort moves indexes, not lines.
    ReorderReport report_;
    std::vector<std::vector<std::uint32_t>> shown_;  // a group's row -> its line
    const ReorderLine& lineAt(std::size_t group, std::size_t row) const {
        return report_.groups[group].lines[shown_[group][row]];
    }
    // Where a record's row stands: group and row, found through an index
    // by record number made when first asked and dropped whenever rows move
    // (a save that changes a row in place keeps it).
    std::optional<std::pair<std::size_t, std::size_t>> rowOfRecord(int record);
    void rowsMoved() { rowOf_.clear(); }
    std::vector<std::uint64_t> rowOf_;  // record -> 1 + (group << 32 | row); 0: none
    int keyColumn_ = -1;                // the column the lines' sort keys are of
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
    // After the Parts book saved these records in place: each looked at
    // again, its row changed, added or taken out; the rest stays.
    void recheck(const std::set<int>& records);
    // In the order shown, which Print and Export CSV follow (a copy).
    ReorderReport report() const { return model_->report(); }
    int lineCount() const { return model_->counts().lineCount(); }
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
    bool whole_ = false;  // the report stands for the whole book, read without a problem
};

}  // namespace tolvern
