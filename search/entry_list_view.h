#pragma once
// A list box over a long list: a table of one column with fixed rows, no
// grid and no headers. Unlike a list view it lays out a million rows without
// asking for each of them, so a large list shows at once.

#include <QTableView>

namespace tolvern {

class EntryListView : public QTableView {
    Q_OBJECT
  public:
    explicit EntryListView(QWidget* parent = nullptr);

  protected:
    // Home and End go to the first and the last entry, as in a list box.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

}  // namespace tolvern
