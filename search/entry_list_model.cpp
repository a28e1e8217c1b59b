/*
 * Serves rows from one ListEntries value and tells the view of resets and removals, while
 * replaceBytes() swaps the bytes silently and so needs an equal number of entries.
 */
#include "search/entry_list_model.h"

namespace tolvern {

void EntryListModel::setEntries(ListEntries entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void EntryListModel::replaceBytes(ListEntries entries) {
    Q_ASSERT(entries.size() == entries_.size());
    entries_ = std::move(entries);
}

void EntryListModel::removeEntry(int row) {
    if (row < 0 || row >= entries_.size()) return;
    beginRemoveRows({}, row, row);
    entries_.removeAt(row);
    endRemoveRows();
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
    // An entry has no children, so a valid parent has no rows. Qt counts rows in int, hence the
    // cap on a longer list.
    return parent.isValid() ? 0 : static_cast<int>(std::min<qsizetype>(entries_.size(), INT_MAX));
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return entries_.shownTextAt(index.row(), kShownCharacters);
    return {};
}

}  // namespace tolvern
