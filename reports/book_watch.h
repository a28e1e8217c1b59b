#pragma once
// Keeps a report fresh: after an action of a book that wrote its data file,
// one refresh of the report, at once where the report can be seen, else when
// it next comes to the front (so stepping through a large book behind a
// maximized one does not rebuild the report at every step).

#include <QObject>
#include <functional>
#include <set>

#include "gui/app_context.h"

namespace tolvern {

class BookWatch : public QObject {
    Q_OBJECT
  public:
    // Watches the book whose data file is `dataFile`, open now or later;
    // `report` is the report's own widget (inside the frame, its
    // sub-window's child).
    BookWatch(AppContext& ctx, QWidget* report, const QString& dataFile,
              std::function<void()> refresh);
    // Where the book only saved records in place, `recheck` gets their
    // numbers instead of a whole refresh.
    using Recheck = std::function<void(const std::set<int>& records)>;
    BookWatch(AppContext& ctx, QWidget* report, const QString& dataFile,
              std::function<void()> refresh, Recheck recheck);

  private:
    void watch(QWidget* window);
    void schedule();
    void refreshIfStale();
    void bringUpToDate();
    QWidget* report_;
    QString dataFile_;
    std::function<void()> refresh_;
    Recheck recheck_;
    bool pending_ = false;
    bool stale_ = false;  // the book wrote while the report stood behind it
    // What the coming refresh must look at: the records saved, or all.
    std::set<int> saved_;
    bool whole_ = false;
};

}  // namespace tolvern
