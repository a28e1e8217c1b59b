#pragma once
// The entries of a list box, held as one list and handed to the view in one
// reset, so that a list file of many thousand lines shows at once.

#include <QAbstractListModel>
#include <QStringList>

namespace tolvern {

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every entry in one step; the order is the caller's.
    void setEntries(QStringList entries);
    void clear() { setEntries({}); }
    // Removes one entry; nothing for a row outside the list.
    void removeEntry(int row);
    const QStringList& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    QStringList entries_;
};

}  // namespace tolvern
