#pragma once
// frmFindAll, Find in All Books: one box, and as the user types (after a
// short pause) every field of every record of the six books is searched.
// Hits stream in grouped by book, each with the record's key, the field's
// caption and the text around the match; Enter or a double click opens the
// record in its book. Esc stops a search; a new keystroke replaces it.

#include <QAbstractItemModel>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "gui/app_context.h"
#include "search/find_all.h"

class QLabel;
class QLineEdit;
class QTreeView;

namespace tolvern {

// A row per book that has hits, its hits under it.
class FindResultsModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    using QAbstractItemModel::QAbstractItemModel;
    void clear();
    void add(std::vector<FindHit> hits);
    int hitCount() const { return hits_; }
    int bookCount() const { return int(groups_.size()); }
    // The hit of a row; none for a book's row.
    const FindHit* hit(const QModelIndex& index) const;
    // "Parts Inventory, P-100, Notes: ...", as a screen reader reads a hit.
    static QString spoken(const FindHit& hit);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    struct Group {
        int book;
        std::vector<FindHit> hits;
    };
    std::vector<Group> groups_;  // in the order of the book table
    int hits_ = 0;
};

class FindAllWindow : public QWidget {
    Q_OBJECT
  public:
    explicit FindAllWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~FindAllWindow() override;

    // Starts a search for what the box holds now, replacing any running one.
    void search();
    // Stops the running search; the hits so far stay.
    void stop();
    bool searching() const { return searching_; }
    FindResultsModel* results() const { return model_; }
    QTreeView* view() const { return view_; }
    // Opens the hit of a row in its book, at its record number.
    void openHit(const QModelIndex& index);
    // Room for a few dozen hits with their text, in the font's own measure.
    QSize sizeHint() const override;

  signals:
    // A search ran to its end (not stopped).
    void finished();

  private:
    void receive(int generation, std::vector<FindHit> hits);
    void done(int generation, qint64 matches);
    void showStatus(const QString& text);
    void fitKeys();
    AppContext& ctx_;
    QLineEdit* box_;
    QTreeView* view_;
    QLabel* status_;
    FindResultsModel* model_;
    QTimer pause_;
    std::unique_ptr<FindAllSearch> search_;
    int generation_ = 0;
    bool searching_ = false;
};

}  // namespace tolvern
