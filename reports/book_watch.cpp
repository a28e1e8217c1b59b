/*
 * Turns the change signals of a book's windows into as few report refreshes as possible.
 * schedule() gathers what was saved in saved_ and whole_, then either queues one refresh or,
 * behind a maximized window, marks the report stale until its sub-window is activated. Both ways
 * end in bringUpToDate(), which empties what was gathered and calls one of the two callbacks.
 */
#include "reports/book_watch.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "books/book_catalog.h"
#include "books/book_window.h"

namespace tolvern {

namespace {

// Past this many records saved since the last refresh, one pass over the
// book costs less than looking at each.
constexpr std::size_t kMostRechecked = 4096;

}  // namespace

// With no recheck, schedule() asks for a whole refresh every time and leaves saved_ empty, so the
// empty callback is not called.
BookWatch::BookWatch(AppContext& ctx, QWidget* report, const QString& dataFile,
                     std::function<void()> refresh)
    : BookWatch(ctx, report, dataFile, std::move(refresh), nullptr) {}

BookWatch::BookWatch(AppContext& ctx, QWidget* report, const QString& dataFile,
                     std::function<void()> refresh, Recheck recheck)
    : QObject(report),
      report_(report),
      dataFile_(dataFile),
      refresh_(std::move(refresh)),
      recheck_(std::move(recheck)) {
    // A book that is not open may give null here; the cast in watch() then fails and it returns.
    for (const BookEntry& entry : bookCatalog())
        if (entry.definition().dataFile == dataFile)
            watch(ctx.registry.window(entry.definition().formName));
    connect(&ctx.registry, &WindowRegistry::opened, this, &BookWatch::watch);
}

void BookWatch::watch(QWidget* window) {
    auto* book = qobject_cast<BookWindow*>(window);
    if (!book || book->definition().dataFile != dataFile_) return;
    // The same window can come here more than once; a second connection would run schedule() twice
    // for each change.
    connect(book, &BookWindow::recordsChanged, this, &BookWatch::schedule, Qt::UniqueConnection);
}

void BookWatch::schedule() {
    // Read now: the engine forgets what it saved once the signal returns.
    auto* book = qobject_cast<BookWindow*>(sender());
    const std::vector<int> saved = book ? book->engine().savedRecords() : std::vector<int>{};
    if (saved.empty() || !recheck_)
        whole_ = true;
    else
        saved_.insert(saved.begin(), saved.end());
    // Numbers in the set count once however often they are saved: 4096 different records are still
    // rechecked singly, one more makes it a whole refresh.
    if (saved_.size() > kMostRechecked) whole_ = true;
    auto* sub = qobject_cast<QMdiSubWindow*>(report_->parentWidget());
    if (sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub) {
        const auto windows = sub->mdiArea()->subWindowList();
        const bool covered = std::any_of(windows.begin(), windows.end(), [sub](QMdiSubWindow* w) {
            return w != sub && w->isVisible() && w->isMaximized();
        });
        if (covered) {
            if (!stale_) {
                stale_ = true;
                // This connection stays after its first use, so refreshIfStale() must test stale_
                // or every later activation would refresh.
                connect(sub, &QMdiSubWindow::aboutToActivate, this, &BookWatch::refreshIfStale,
                        Qt::UniqueConnection);
            }
            return;
        }
    }
    if (pending_) return;
    pending_ = true;
    // Queued, so changes made before the event loop runs again share one refresh: saving records
    // 5, 7 and 5 gives one recheck of {5, 7}.
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            stale_ = false;
            bringUpToDate();
        },
        Qt::QueuedConnection);
}

void BookWatch::refreshIfStale() {
    if (!stale_) return;
    stale_ = false;
    bringUpToDate();
}

void BookWatch::bringUpToDate() {
    const bool whole = whole_;
    // Taken and cleared before the callbacks run, so a change reported during the refresh is kept
    // for the next one.
    std::set<int> saved;
    saved.swap(saved_);
    whole_ = false;
    if (whole)
        refresh_();
    else if (!saved.empty())
        recheck_(saved);
}

}  // namespace tolvern
