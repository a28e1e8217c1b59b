/*
 * Shows the parts that have fallen below their minimum quantity as a two-level tree, suppliers
 * above their parts, in a window that can sort, print, export and refresh it. A full read of
 * part.dat goes into the model through setReport, while a save in the Parts book arrives as record
 * numbers and is worked into the standing report one record at a time. The model keeps a
 * supplier's lines where they were stored and sorts a parallel table, shown_, that says which line
 * stands on which row. Groups and their tables in shown_ must therefore be reordered together, and
 * the view's persistent indexes moved with them. Printing and CSV export take a copy in the order
 * on screen.
 */
#include "reports/reorder_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>

#include "books/book_window.h"
#include "books/parts_book.h"
#include "engine/attempt.h"
#include "engine/book_files.h"
#include "engine/text_rules.h"
#include "gui/view_keys.h"
#include "reports/book_watch.h"
#include "reports/reports_menu.h"

namespace tolvern {
namespace {

// The count follows the column table, but the column numbers in isText, isNumeric, textOf,
// numberOf and data are written out, so a change to the table's order has to be carried into them.
constexpr int kColumnCount = int(std::size(kReorderColumns));
// The offset of one keeps the parts of group 0 (id 1) apart from the supplier rows (id 0).
constexpr quintptr kSupplierRow = 0;  // internal id of a supplier's row; parts: group + 1

bool isNumeric(int column) {
    return column >= 3;
}

// A negative column is neither text nor numeric, so an unsorted model falls through both kinds of
// comparison to the record order.
bool isText(int column) {
    return column >= 0 && column < 3;
}

// Column 2 and anything beyond it give the bin, so callers ask isText first. The reference points
// into the line and lasts no longer than the line does.
const QString& textOf(const ReorderLine& l, int column) {
    return column == 0 ? l.partNumber : (column == 1 ? l.description : l.bin);
}

// Columns other than 3 and 4 give the shortfall, which is worked out at the call.
int numberOf(const ReorderLine& l, int column) {
    return column == 3 ? l.quantity : (column == 4 ? l.minimum : l.shortfall());
}

QString partsCount(int n) {
    return n == 1 ? QStringLiteral("1 part") : QStringLiteral("%1 parts").arg(n);
}

// Parts without a supplier are counted apart, so that their group is not taken for a supplier.
// With suppliers of 3 and 2 parts and one part without any, the text ends ": 5 from 2 suppliers, 1
// without a supplier."
QString summaryOf(const ReorderReport& r) {
    if (r.groups.empty())
        return QStringLiteral("No part is below its minimum quantity (%1 read).")
            .arg(r.recordsScanned == 1 ? QStringLiteral("1 record")
                                       : QStringLiteral("%1 records").arg(r.recordsScanned));
    int suppliers = 0, named = 0, unnamed = 0;
    for (const SupplierGroup& g : r.groups) {
        const int n = static_cast<int>(g.lines.size());
        if (g.supplier.isEmpty()) {
            unnamed += n;
        } else {
            ++suppliers;
            named += n;
        }
    }
    const QString from = suppliers == 1 ? QStringLiteral("1 supplier")
                                        : QStringLiteral("%1 suppliers").arg(suppliers);
    QString text = partsCount(r.lineCount()) + QStringLiteral(" below the minimum quantity");
    if (unnamed == 0) return text + QStringLiteral(", from ") + from + u'.';
    if (named == 0) return text + QStringLiteral(", none with a supplier.");
    return text +
           QStringLiteral(": %1 from %2, %3 without a supplier.").arg(named).arg(from).arg(unnamed);
}

}  // namespace

// Takes over a whole new report. The reset makes the view drop its old indexes, which is why the
// moves that applySort returns can be ignored here.
void ReorderModel::setReport(ReorderReport report) {
    beginResetModel();
    report_ = std::move(report);
    rowsMoved();
    // Rows start out matching the lines one to one; applySort reads this table as the old order,
    // so it has to be filled before the call.
    shown_.assign(report_.groups.size(), {});
    for (std::size_t g = 0; g < shown_.size(); ++g) {
        shown_[g].resize(report_.groups[g].lines.size());
        for (std::size_t l = 0; l < shown_[g].size(); ++l) shown_[g][l] = std::uint32_t(l);
    }
    // No real column is -1, so applySort sees a changed column and makes the sort keys for the new
    // lines.
    keyColumn_ = -1;
    applySort();
    endResetModel();
}

// Sorts in place and carries the view's persistent indexes to the new rows. The column and order
// are stored first, since the comparisons read them from the model, and they stay in force for
// later reports and saves.
void ReorderModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, because views may create persistent indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    const Moves moves = applySort();
    // The view's expanded rows, spans and selection move with their rows.
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        if (i.internalId() == kSupplierRow) {
            after << createIndex(moves.group[static_cast<std::size_t>(i.row())], i.column(),
                                 kSupplierRow);
        } else {
            // The moves are looked up by the old group and the old row. If group 0 goes to row 3
            // and its row 2 to row 5, the index (row 2, id 1) becomes (row 5, id 4).
            const auto g = static_cast<std::size_t>(i.internalId() - 1);
            after << createIndex(moves.line[g][static_cast<std::size_t>(i.row())], i.column(),
                                 static_cast<quintptr>(moves.group[g]) + 1);
        }
    }
    // The two lists are matched by position, so after must hold one entry for each entry of
    // before.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// False for column -1, which Qt uses for no sorting; lines then stand in record order and
// suppliers in the order of supplierBefore.
bool ReorderModel::sorted() const {
    return sortColumn_ >= 0 && sortColumn_ < kColumnCount;
}

// The key belongs to the present sort column. A line that comes in later needs its key made before
// lineBefore can place it among the others.
void ReorderModel::makeKey(ReorderLine& l) const {
    if (isText(sortColumn_))
        l.sortKey = naturalSortKey(textOf(l, sortColumn_));
    else
        l.sortKey.clear();
}

// Ties keep record order, the order the report is read in: the rows stand
// as a fresh read of the book sorted by the column would put them.
bool ReorderModel::lineBefore(const ReorderLine& a, const ReorderLine& b) const {
    int c = 0;
    if (isText(sortColumn_))
        c = a.sortKey.compare(b.sortKey);
    else if (sorted())
        c = numberOf(a, sortColumn_) - numberOf(b, sortColumn_);
    // Descending order turns only the column's comparison round; equal values still run by rising
    // record number.
    if (c != 0) return sortOrder_ == Qt::DescendingOrder ? c > 0 : c < 0;
    return a.record < b.record;
}

// Suppliers follow the first column, whose text they are, and stay
// alphabetical under the others; those without a name stand last. Ties
// keep the report's own order of suppliers.
bool ReorderModel::groupBefore(const SupplierGroup& a, const std::u16string& keyA,
                               const SupplierGroup& b, const std::u16string& keyB) const {
    if (sorted()) {
        // Tested before the direction is looked at, so the nameless group stays last in a
        // descending sort too.
        if (a.supplier.isEmpty() != b.supplier.isEmpty()) return b.supplier.isEmpty();
        const int c = keyA.compare(keyB);
        // Only a descending sort on column 0 reverses the suppliers. Sorted by quantity from the
        // highest down, the parts turn round within each supplier while the suppliers still run
        // from A to Z.
        if (c != 0) return sortOrder_ == Qt::DescendingOrder && sortColumn_ == 0 ? c > 0 : c < 0;
    }
    return supplierBefore(a, b);
}

// Gives the groups' present positions in their new order: order[n] is the group that belongs on
// row n. Nothing is moved here; applySort and restructure do that.
std::vector<int> ReorderModel::groupOrder() const {
    const auto& groups = report_.groups;
    // Each key made once a group, then the sort compares keys only.
    std::vector<std::u16string> keys(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) keys[g] = naturalSortKey(groups[g].supplier);
    std::vector<int> order(groups.size());
    for (std::size_t g = 0; g < order.size(); ++g) order[g] = int(g);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const auto x = std::size_t(a), y = std::size_t(b);
        // Asking both ways finds the groups that neither comparison puts first; these keep their
        // present order, which makes the result the same on every run.
        if (groupBefore(groups[x], keys[x], groups[y], keys[y])) return true;
        if (groupBefore(groups[y], keys[y], groups[x], keys[x])) return false;
        return a < b;
    });
    return order;
}

// Tells whether group g may stay where it is after its heading changed. Looking at its two
// neighbours is enough as long as the other groups are already in order, and a tie with a
// neighbour counts as in order.
bool ReorderModel::groupOrderHolds(std::size_t g) const {
    const auto& groups = report_.groups;
    const std::u16string key = naturalSortKey(groups[g].supplier);
    if (g > 0 && groupBefore(groups[g], key, groups[g - 1], naturalSortKey(groups[g - 1].supplier)))
        return false;
    return g + 1 == groups.size() ||
           !groupBefore(groups[g + 1], naturalSortKey(groups[g + 1].supplier), groups[g], key);
}

namespace {

// A line as the sort sees it: its key's first eight code units in two
// numbers (a figure in the first), so that most comparisons read no more
// than the entry; its key (read where it stands, not through its line),
// the key's length, its record, and where the line stood.
struct SortEntry {
    std::uint64_t head[2];
    // Borrowed from the line's own sortKey, so the lines must not be changed or moved while the
    // entries are in use.
    const char16_t* key;
    std::uint32_t keyLength;
    int record;
    std::uint32_t at;
};

constexpr std::size_t kHeadUnits = 8;

void fillHead(SortEntry& e, const std::u16string& key) {
    // Missing units count as 0, below any unit: a key that ends sooner
    // comes first, as in the plain order of the keys.
    for (std::size_t h = 0; h < 2; ++h) {
        // Four units go into each number, the first one highest, so that comparing the numbers
        // compares the units from left to right. A key of the two units 0x41 and 0x42 gives
        // 0x0041004200000000 and then 0.
        std::uint64_t part = 0;
        for (std::size_t i = 4 * h; i < 4 * h + 4; ++i)
            part = (part << 16) | (i < key.size() ? std::uint64_t(key[i]) : 0);
        e.head[h] = part;
    }
}

}  // namespace

// Fills order so that order[k] is the index of the line that belongs on row k; the lines
// themselves are not touched. Sorting small entries saves moving whole lines with their strings.
void ReorderModel::sortLines(const std::vector<ReorderLine>& lines,
                             std::vector<std::size_t>& order) const {
    std::vector<SortEntry> entries(lines.size());
    // With neither a text nor a numeric column, the heads are all 0 and the record number alone
    // decides.
    const bool text = isText(sortColumn_), byNumber = !text && sorted();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const ReorderLine& line = lines[l];
        SortEntry& e = entries[l];
        if (text) {
            fillHead(e, line.sortKey);
        } else {
            // Biased, so that the figures order as unsigned numbers.
            e.head[0] = byNumber ? std::uint64_t(std::int64_t(numberOf(line, sortColumn_)) +
                                                 (std::int64_t(1) << 32))
                                 : 0;
            // A figure fits into the first number. With the bias, -5 becomes 4294967291 and 3
            // becomes 4294967299, so the negative figure still comes first.
            e.head[1] = 0;
        }
        e.key = line.sortKey.data();
        e.keyLength = std::uint32_t(line.sortKey.size());
        e.record = line.record;
        e.at = std::uint32_t(l);
    }
    // The same order as lineBefore: a total order, as records differ.
    const bool down = sortOrder_ == Qt::DescendingOrder;
    // Gives the ascending result; the direction is applied by the sort below, which leaves the tie
    // on records out of it.
    const auto compare = [&](const SortEntry& a, const SortEntry& b) {
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0] ? -1 : 1;
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1] ? -1 : 1;
        // The heads hold the whole of a figure, so equal heads mean equal figures.
        if (!text) return 0;
        // Equal heads settle the first eight units except for padding, which looks the same as a
        // real unit of 0; between two short keys the length tells those apart. If either key is
        // longer, the full keys are compared.
        if (a.keyLength <= kHeadUnits && b.keyLength <= kHeadUnits)
            return (a.keyLength > b.keyLength) - (a.keyLength < b.keyLength);
        return std::u16string_view(a.key, a.keyLength)
            .compare(std::u16string_view(b.key, b.keyLength));
    };
    std::sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
        const int c = compare(a, b);
        if (c != 0) return down ? c > 0 : c < 0;
        return a.record < b.record;
    });
    order.resize(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) order[k] = entries[k].at;
}

// Puts groups and rows into the order of the present sort and reports where they went:
// moves.group[old group] is its new row, and moves.line[old group][old row] is the line's new row.
// It emits no signals, so the caller has to bracket it with a reset or a layout change.
ReorderModel::Moves ReorderModel::applySort() {
    Moves moves;
    auto& groups = report_.groups;
    const std::size_t groupCount = groups.size();
    const std::vector<int> order = groupOrder();
    // Turning the direction round on the same column reuses the stored keys, which do not depend
    // on the direction.
    const bool newKeys = keyColumn_ != sortColumn_;
    keyColumn_ = sortColumn_;
    moves.group.assign(groupCount, 0);
    moves.line.resize(groupCount);
    std::vector<SupplierGroup> reordered;
    std::vector<std::vector<std::uint32_t>> reorderedShown;
    reordered.reserve(groupCount);
    reorderedShown.reserve(groupCount);
    std::vector<std::size_t> lineOrder;
    std::vector<int> rowOfLine;
    for (std::size_t n = 0; n < groupCount; ++n) {
        // g is the group's old position and n its new one; shown_ and moves.line are still
        // addressed by the old one in this loop.
        const auto g = static_cast<std::size_t>(order[n]);
        moves.group[g] = static_cast<int>(n);
        SupplierGroup& group = groups[g];
        std::vector<ReorderLine>& lines = group.lines;
        if (newKeys)
            for (ReorderLine& l : lines) makeKey(l);
        sortLines(lines, lineOrder);
        // The lines stay put: only the rows' indexes move.
        rowOfLine.assign(lines.size(), 0);
        // Turns the order inside out, from row to line into line to row: an order of {2, 0, 1}
        // gives {1, 2, 0}.
        for (std::size_t k = 0; k < lineOrder.size(); ++k) rowOfLine[lineOrder[k]] = int(k);
        std::vector<std::uint32_t>& rows = shown_[g];
        std::vector<int>& moved = moves.line[g];
        moved.resize(rows.size());
        // Goes from old row to line to new row. This has to be done before the next step
        // overwrites rows with the new order.
        for (std::size_t r = 0; r < rows.size(); ++r) moved[r] = rowOfLine[rows[r]];
        for (std::size_t k = 0; k < lineOrder.size(); ++k) rows[k] = std::uint32_t(lineOrder[k]);
        // The group is moved from here on, so its lines must not be read through the old list
        // again.
        reordered.push_back(std::move(group));
        reorderedShown.push_back(std::move(rows));
    }
    groups = std::move(reordered);
    shown_ = std::move(reorderedShown);
    // A record's place is kept as group and row numbers, and both may just have changed.
    rowsMoved();
    return moves;
}

// Finds a record's group and row through a table indexed by record number, which is built when it
// is found empty. Gives nothing for a record that is not in the report.
std::optional<std::pair<std::size_t, std::size_t>> ReorderModel::rowOfRecord(int record) {
    if (rowOf_.empty()) {
        // One pass over the rows; every save after it looks its row up at once.
        int last = 0;
        for (const SupplierGroup& group : report_.groups)
            for (const ReorderLine& l : group.lines) last = std::max(last, l.record);
        // Holds at least two entries even for a report without lines, so an empty table can only
        // mean one that is not built.
        rowOf_.assign(std::size_t(last) + 2, 0);
        for (std::size_t g = 0; g < shown_.size(); ++g)
            for (std::size_t l = 0; l < shown_[g].size(); ++l) {
                std::uint64_t& at = rowOf_[std::size_t(std::max(0, lineAt(g, l).record))];
                // Packs the group into the upper 32 bits and the row into the lower, plus one so
                // that 0 can mean no row. Group 2, row 5 is stored as 0x200000006. The first row
                // found for a slot keeps it.
                if (at == 0) at = 1 + (std::uint64_t(g) << 32 | l);
            }
    }
    // The table ends just past the highest record shown, so a higher number is a part not in the
    // report, not an error.
    if (record < 0 || std::size_t(record) >= rowOf_.size() || rowOf_[std::size_t(record)] == 0)
        return std::nullopt;
    const std::uint64_t at = rowOf_[std::size_t(record)] - 1;
    return std::pair(std::size_t(at >> 32), std::size_t(at & 0xffffffffu));
}

// Brings one record up to date: now is its line as it should stand, or empty if it should have
// none. The index returned is valid only if a supplier was added, so that the caller can open that
// row.
QModelIndex ReorderModel::updateRecord(int record, std::optional<ReorderLine> now) {
    auto& groups = report_.groups;
    const std::optional<std::pair<std::size_t, std::size_t>> at = rowOfRecord(record);
    if (!at && !now) return {};
    // The comparisons below and the search for a place in restructure both read this key.
    if (now) makeKey(*now);
    if (at && now) {
        const auto [g, l] = *at;  // its group and row
        SupplierGroup& group = groups[g];
        const std::vector<std::uint32_t>& rows = shown_[g];
        const QModelIndex parent = index(int(g), 0);
        // A save that changes nothing the report shows ends here, without a signal to the view.
        if (lineAt(g, l).sameAs(*now)) return {};
        // The line may stay if its supplier has the same key as before and it still sorts between
        // its two neighbours; the first and last rows have only one neighbour to satisfy.
        const bool staysHere = supplierKey(lineAt(g, l).supplier) == supplierKey(now->supplier) &&
                               (l == 0 || lineBefore(lineAt(g, l - 1), *now)) &&
                               (l + 1 == rows.size() || lineBefore(*now, lineAt(g, l + 1)));
        if (staysHere) {
            // The common save: the row changes where it stands.
            const QString supplier = group.supplier, telephone = group.telephone;
            // rows[l] turns the row into the line's place in storage. The row keeps its position,
            // so shown_ needs no change.
            group.lines[rows[l]] = std::move(*now);
            // The supplier's spelling and telephone come from the lines, so a save of one part can
            // change the heading above it.
            group.takeHeadingFromLines();
            emit dataChanged(index(int(l), 0, parent), index(int(l), kColumnCount - 1, parent));
            if (group.supplier == supplier && group.telephone == telephone) return {};
            // The line's row is already dealt with; what remains is whether the supplier's row can
            // be repainted where it is or has to move.
            if (groupOrderHolds(g)) {
                emit dataChanged(parent, index(int(g), kColumnCount - 1));
                return {};
            }
            // Spelt anew, the supplier stands elsewhere among the others.
            restructure(std::nullopt, std::nullopt);
            return {};
        }
    }
    // Covers a part that joins the report, leaves it, or changes its place. When no supplier was
    // added, restructure gives -1, and index turns that into an invalid index.
    return index(restructure(at ? std::optional(record) : std::nullopt, std::move(now)), 0);
}

// Takes a record out, puts a line in, or does neither and only reorders the groups, all within one
// layout change. Returns the row of a supplier that was added, or -1. A line put in must already
// have its sort key.
int ReorderModel::restructure(std::optional<int> takeOut, std::optional<ReorderLine> putIn) {
    auto& groups = report_.groups;
    emit layoutAboutToBeChanged();
    rowsMoved();
    // What each row the view holds on to stands for: a supplier, or a record.
    struct Held {
        bool isGroup = false;
        QString group;
        int record = 0;
        int column = 0;
    };
    const QModelIndexList before = persistentIndexList();
    std::vector<Held> held;
    held.reserve(std::size_t(before.size()));
    // Rows are remembered by supplier key or record number, since positions mean nothing once
    // lines and groups have come and gone. This has to happen before the report is touched.
    for (const QModelIndex& i : before) {
        if (i.internalId() == kSupplierRow)
            held.push_back(
                {true, supplierKey(groups[std::size_t(i.row())].supplier), 0, i.column()});
        else
            held.push_back(
                {false, {}, lineAt(i.internalId() - 1, std::size_t(i.row())).record, i.column()});
    }

    if (takeOut) {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            auto& lines = groups[g].lines;
            const auto it = std::find_if(lines.begin(), lines.end(), [&](const ReorderLine& l) {
                return l.record == *takeOut;
            });
            if (it == lines.end()) continue;
            const auto gone = std::uint32_t(it - lines.begin());
            lines.erase(it);
            // Its row goes; the lines after it stand one place sooner.
            auto& rows = shown_[g];
            rows.erase(std::find(rows.begin(), rows.end(), gone));
            for (std::uint32_t& r : rows)
                if (r > gone) --r;
            // A supplier without lines leaves the report, and its table in shown_ goes with it, so
            // that both lists keep the same positions.
            if (lines.empty()) {
                groups.erase(groups.begin() + std::ptrdiff_t(g));
                shown_.erase(shown_.begin() + std::ptrdiff_t(g));
            } else {
                groups[g].takeHeadingFromLines();
            }
            break;
        }
    }
    std::optional<QString> added;  // the key of a supplier new to the report
    if (putIn) {
        const QString key = supplierKey(putIn->supplier);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const SupplierGroup& x) {
            return supplierKey(x.supplier) == key;
        });
        // A new supplier is added at the end for now; groupOrder finds its proper place below,
        // once it has taken its heading from the line.
        if (group == groups.end()) {
            group = groups.insert(groups.end(), SupplierGroup{});
            shown_.emplace_back();
            added = key;
        }
        auto& lines = group->lines;
        auto& rows = shown_[std::size_t(group - groups.begin())];
        // Searches the rows, which are in sorted order, and not the lines, which are not.
        const auto at = std::upper_bound(
            rows.begin(), rows.end(), *putIn,
            [&](const ReorderLine& a, std::uint32_t b) { return lineBefore(a, lines[b]); });
        // The new line will be stored last, so its index is the size before it is added; the row
        // has to go in first.
        rows.insert(at, std::uint32_t(lines.size()));
        lines.push_back(std::move(*putIn));
        group->takeHeadingFromLines();
    }
    const std::vector<int> order = groupOrder();
    std::vector<SupplierGroup> reordered;
    std::vector<std::vector<std::uint32_t>> reorderedShown;
    reordered.reserve(groups.size());
    reorderedShown.reserve(groups.size());
    for (const int g : order) {
        reordered.push_back(std::move(groups[std::size_t(g)]));
        reorderedShown.push_back(std::move(shown_[std::size_t(g)]));
    }
    groups = std::move(reordered);
    shown_ = std::move(reorderedShown);

    // Where those rows went; the rows of a part no longer shown go.
    QHash<QString, int> groupRow;
    QHash<int, std::pair<int, int>> recordRow;
    // Only records the view holds on to are entered, so the walk below has few places to note.
    // Those it does not meet keep -1 and lose their index.
    for (const Held& h : held)
        if (!h.isGroup) recordRow.insert(h.record, {-1, -1});
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groupRow.insert(supplierKey(groups[g].supplier), int(g));
        for (std::size_t l = 0; l < shown_[g].size(); ++l) {
            const auto it = recordRow.find(lineAt(g, l).record);
            if (it != recordRow.end()) *it = {int(g), int(l)};
        }
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const Held& h : held) {
        if (h.isGroup) {
            // A supplier that has left the report is not found, and its persistent index becomes
            // invalid.
            const int g = groupRow.value(h.group, -1);
            after << (g < 0 ? QModelIndex() : createIndex(g, h.column, kSupplierRow));
        } else {
            const auto [g, l] = recordRow.value(h.record);
            after << (g < 0 ? QModelIndex()
                            : createIndex(l, h.column, static_cast<quintptr>(g) + 1));
        }
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    // Looked up after the reordering, so this is the supplier's final row.
    return added ? groupRow.value(*added, -1) : -1;
}

// Gives null for an invalid index and for a supplier's row. The pointer leads into the model's own
// storage and holds only until the report next changes.
const ReorderLine* ReorderModel::line(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == kSupplierRow) return nullptr;
    return &lineAt(index.internalId() - 1, static_cast<std::size_t>(index.row()));
}

// Copies the report with its lines in row order, so that print and CSV come out as sorted on
// screen.
ReorderReport ReorderModel::report() const {
    ReorderReport shown;
    shown.recordsScanned = report_.recordsScanned;
    shown.groups.reserve(report_.groups.size());
    for (std::size_t g = 0; g < report_.groups.size(); ++g) {
        const SupplierGroup& group = report_.groups[g];
        SupplierGroup& copy = shown.groups.emplace_back();
        copy.supplier = group.supplier;
        copy.telephone = group.telephone;
        copy.lines.reserve(group.lines.size());
        for (const std::uint32_t l : shown_[g]) copy.lines.push_back(group.lines[l]);
    }
    return shown;
}

// hasIndex checks against rowCount and columnCount, which also refuses children under a part.
QModelIndex ReorderModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) return {};
    if (!parent.isValid()) return createIndex(row, column, kSupplierRow);
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

// The group number is in the id, so no search is needed. The parent is given in column 0, the one
// column for which rowCount reports children.
QModelIndex ReorderModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kSupplierRow) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kSupplierRow);
}

int ReorderModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(report_.groups.size());
    if (parent.internalId() != kSupplierRow || parent.column() != 0) return 0;
    return static_cast<int>(report_.groups[static_cast<std::size_t>(parent.row())].lines.size());
}

int ReorderModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

QVariant ReorderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.internalId() == kSupplierRow) {
        // A supplier's row uses columns 0 and 1 only; the others stay empty for every role.
        const SupplierGroup& g = report_.groups[static_cast<std::size_t>(index.row())];
        // The supplier under the part numbers, its telephone and count beside
        // it. (Rows spanning every column cost the view a lookup per row on
        // every layout, which tens of thousands of parts make slow.)
        if (index.column() > 1) return {};
        if (role == Qt::DisplayRole) {
            if (index.column() == 0) return supplierCaption(g);
            const QString count = QStringLiteral("(%1)").arg(partsCount(int(g.lines.size())));
            return g.telephone.isEmpty()
                       ? count
                       : QStringLiteral("Telephone: %1    %2").arg(g.telephone, count);
        }
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    // Cannot be null here, as invalid indexes and supplier rows have already returned.
    const ReorderLine& l = *line(index);
    const int column = index.column();
    if (role == Qt::TextAlignmentRole && isNumeric(column))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (column) {
        case 0:
            return l.partNumber;
        case 1:
            return l.description;
        case 2:
            return l.bin;
        case 3:
            return l.quantity;
        case 4:
            return l.minimum;
        default:
            return l.shortfall();
    }
}

Qt::ItemFlags ReorderModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    // A part's row never opens. Without this the view's expandAll keeps a
    // persistent index for every part, and each sort must move all of them.
    if (index.isValid() && index.internalId() != kSupplierRow) f |= Qt::ItemNeverHasChildren;
    return f;
}

QVariant ReorderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(kReorderColumns[section].heading);
    if (role == Qt::TextAlignmentRole && isNumeric(section))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// Builds the window, fills it once, and then starts watching the Parts book for changes.
ReorderWindow::ReorderWindow(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), platform_(ctx.platform, this) {
    setObjectName(QStringLiteral("frmReorder"));
    setWindowTitle(QStringLiteral("Reorder Report"));

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("lblSummary"));

    model_ = new ReorderModel(this);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("lstReorder"));
    view_->setAccessibleName(QStringLiteral("Parts below their minimum quantity"));
    view_->setModel(model_);
    view_->setUniformRowHeights(true);
    view_->setAlternatingRowColors(true);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Enabling sorting sorts at once by the header's indicator, so the indicator is set first and
    // the model gets column 0, ascending, before any report arrives.
    view_->header()->setSortIndicator(0, Qt::AscendingOrder);
    view_->setSortingEnabled(true);
    view_->header()->setStretchLastSection(false);
    summary_->setBuddy(view_);

    auto* printButton = new QPushButton(QStringLiteral("&Print"), this);
    printButton->setObjectName(QStringLiteral("cmdPrint"));
    auto* exportButton = new QPushButton(QStringLiteral("&Export CSV"), this);
    exportButton->setObjectName(QStringLiteral("cmdExport"));
    // Alt+R belongs to the frame's Reports menu.
    auto* refreshButton = new QPushButton(QStringLiteral("Refre&sh"), this);
    refreshButton->setObjectName(QStringLiteral("cmdRefresh"));
    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setObjectName(QStringLiteral("cmdClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(printButton);
    buttons->addWidget(exportButton);
    buttons->addWidget(refreshButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(summary_);
    outer->addWidget(view_, 1);
    outer->addLayout(buttons);

    connect(printButton, &QPushButton::clicked, this, &ReorderWindow::print);
    connect(exportButton, &QPushButton::clicked, this, &ReorderWindow::exportCsv);
    connect(refreshButton, &QPushButton::clicked, this, &ReorderWindow::refresh);
    connect(closeButton, &QPushButton::clicked, this, &ReorderWindow::closeWindow);
    connect(view_, &QTreeView::doubleClicked, this, &ReorderWindow::openPart);
    onEnter(view_, [this] { openPart(view_->currentIndex()); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape closes the window only while the focus is in it or in one of its children.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ReorderWindow::closeWindow);

    resize(900, 560);
    refresh();

    // Fresh figures whenever the Parts book writes its file, opened now or later.
    new BookWatch(
        ctx_, this, QStringLiteral("part.dat"), [this] { refresh(); },
        [this](const std::set<int>& records) { recheck(records); });
}

// Reads the whole report again and replaces what is shown. If an import refusal stands or the read
// fails, the model gets an empty report and the summary gives the reason, so old figures do not
// stay under an error.
void ReorderWindow::refresh() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString problem;
    ReorderReport report;
    // Stays empty if the check itself fails; the read is then tried all the same.
    std::optional<QString> standing;
    attempt(
        [&] { standing = interruptedImportRefusal(ctx_.fs, ctx_.folder, {&partsDefinition()}); });
    if (standing)
        problem = *standing;
    else if (!attempt([&] {
                 report =
                     buildReorderReport(ctx_.fs, ctx_.folder.filePath(QStringLiteral("part.dat")),
                                        ctx_.platform.locale());
             }))
        problem = QStringLiteral("\"part.dat\" could not be read.");
    // Tells recheck whether the model holds a complete report that single records can be worked
    // into.
    whole_ = problem.isEmpty();
    model_->setReport(std::move(report));
    // A model reset closes the rows, so they are opened again after each full read.
    view_->expandAll();
    // Columns as wide as their contents, so the figures stand beside the
    // part they belong to; a long description is cut rather than pushing
    // them off the screen.
    const int widest = view_->fontMetrics().averageCharWidth() * 50;
    for (int column = 0; column < kColumnCount; ++column) {
        view_->resizeColumnToContents(column);
        const int gap = view_->fontMetrics().averageCharWidth() * 3;
        view_->setColumnWidth(column, std::min(view_->columnWidth(column) + gap, widest));
    }
    // A wide window gives its room to the descriptions.
    view_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    view_->header()->setMinimumSectionSize(view_->fontMetrics().averageCharWidth() * 6);
    // Override cursors are stacked, so each one set needs its restore; a return added above this
    // line would leave the wait cursor on.
    QGuiApplication::restoreOverrideCursor();

    summary_->setText(problem.isEmpty() ? summaryOf(model_->counts()) : problem);
}

// Works saved records into the report without reading the whole book. It falls back on refresh
// when the last full read did not succeed or when these records cannot be read.
void ReorderWindow::recheck(const std::set<int>& records) {
    if (!whole_) return refresh();  // nothing to build on
    std::vector<std::optional<ReorderLine>> lines;
    const std::vector<int> numbers(records.begin(), records.end());
    // The lines are read before the model is touched, so a failed read leaves no half-updated
    // report behind.
    if (!attempt([&] {
            lines = readReorderLines(ctx_.fs, ctx_.folder.filePath(QStringLiteral("part.dat")),
                                     numbers, ctx_.platform.locale());
        }))
        return refresh();  // says what went wrong
    // The lines answer to the numbers by position: lines[i] is what record numbers[i] now has in
    // the report, empty if nothing.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // A supplier new to the report opens as the others are.
        const QModelIndex added = model_->updateRecord(numbers[i], std::move(lines[i]));
        if (added.isValid()) view_->expand(added);
    }
    // The counts may have changed with any of the records, so the summary is made once, after the
    // last of them.
    summary_->setText(summaryOf(model_->counts()));
}

void ReorderWindow::closeWindow() {
    closeChildWindow(this);
}

// Opens the Parts book at the part on this row. A supplier's row has no line, so a double click or
// Enter there does nothing.
void ReorderWindow::openPart(const QModelIndex& index) {
    const ReorderLine* l = model_->line(index);
    if (!l) return;
    // As the Search window's look-ups: a failure ends it silently.
    attempt([&] {
        auto* parts = qobject_cast<BookWindow*>(ctx_.registry.open(QStringLiteral("Form1")));
        if (!parts) return;
        // The first part with that number is shown; one without a number is
        // found by its description.
        if (!l->partNumber.isEmpty())
            parts->engine().findByKey("Partnum", l->partNumber);
        else
            parts->engine().findByKey("Description", l->description);
    });
}

void ReorderWindow::print() {
    if (!attempt([&] {
            platform_.print(reorderPrintOut(
                model_->report(), dateStamp(ctx_.platform.locale(), ctx_.platform.today())));
        }))
        platform_.messageBox(QStringLiteral("The report could not be printed."),
                             style::kExclamation, kAppTitle);
}

void ReorderWindow::exportCsv() {
    const auto target =
        askExportTarget(ctx_, platform_, QStringLiteral("Export Reorder Report"),
                        QStringLiteral("csv"), ctx_.folder.filePath(QStringLiteral("reorder.csv")));
    // Without a target nothing is written and no message appears.
    if (!target) return;
    // Filled in by the callback and read only when writeExport reports success.
    CsvExportResult result;
    if (writeExport(platform_, *target,
                    [&] { result = writeReorderCsv(ctx_.fs, model_->report(), *target); }))
        platform_.messageBox(exportedMessage(result.records, QStringLiteral("row"),
                                             QStringLiteral("rows"), *target, result.guarded),
                             style::kInformation, kAppTitle);
}

}  // namespace tolvern
