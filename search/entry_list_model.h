#pragma once
// The entries of a list box over one buffer of the list file's bytes. The
// view asks only for the rows it shows; each is decoded then, and a long one
// is cut for the screen, so that a line of many megabytes lays out at once.

#include <QAbstractListModel>

#include "search/list_entries.h"

namespace tolvern {

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    // How much of an entry the list shows; the rest stays in the entry.
    static constexpr qsizetype kShownCharacters = 2000;

    // Replaces every entry in one step; the order is the caller's.
    void setEntries(ListEntries entries);
    void clear() { setEntries({}); }
    // Takes the same entries in the same order over other bytes (as the
    // list file was written again): no row changes, so the view is not told.
    void replaceBytes(ListEntries entries);
    // Removes one entry; nothing for a row outside the list.
    void removeEntry(int row);
    const ListEntries& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    ListEntries entries_;
};

}  // namespace tolvern
