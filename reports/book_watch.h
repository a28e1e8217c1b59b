#pragma once
// Keeps a report fresh: after an action of a book that wrote its data file,
// one refresh of the report, at once where the report can be seen, else when
// it next comes to the front (so stepping through a large book behind a
// maximized one does not rebuild the report at every step).

#include <QObject>
#include <functional>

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

  private:
    void watch(QWidget* window);
    void schedule();
    void refreshIfStale();
    QWidget* report_;
    QString dataFile_;
    std::function<void()> refresh_;
    bool pending_ = false;
    bool stale_ = false;  // the book wrote while the report stood behind it
};

}  // namespace tolvern
