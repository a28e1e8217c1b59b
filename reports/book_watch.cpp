#include "reports/book_watch.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "books/book_catalog.h"
#include "books/book_window.h"

namespace tolvern {

BookWatch::BookWatch(AppContext& ctx, QWidget* report, const QString& dataFile,
                     std::function<void()> refresh)
    : QObject(report), report_(report), dataFile_(dataFile), refresh_(std::move(refresh)) {
    for (const BookEntry& entry : bookCatalog())
        if (entry.definition().dataFile == dataFile)
            watch(ctx.registry.window(entry.definition().formName));
    connect(&ctx.registry, &WindowRegistry::opened, this, &BookWatch::watch);
}

void BookWatch::watch(QWidget* window) {
    auto* book = qobject_cast<BookWindow*>(window);
    if (!book || book->definition().dataFile != dataFile_) return;
    connect(book, &BookWindow::recordsChanged, this, &BookWatch::schedule, Qt::UniqueConnection);
}

void BookWatch::schedule() {
    auto* sub = qobject_cast<QMdiSubWindow*>(report_->parentWidget());
    if (sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub) {
        const auto windows = sub->mdiArea()->subWindowList();
        const bool covered = std::any_of(windows.begin(), windows.end(), [sub](QMdiSubWindow* w) {
            return w != sub && w->isVisible() && w->isMaximized();
        });
        if (covered) {
            if (!stale_) {
                stale_ = true;
                connect(sub, &QMdiSubWindow::aboutToActivate, this, &BookWatch::refreshIfStale,
                        Qt::UniqueConnection);
            }
            return;
        }
    }
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            stale_ = false;
            refresh_();
        },
        Qt::QueuedConnection);
}

void BookWatch::refreshIfStale() {
    if (!stale_) return;
    stale_ = false;
    refresh_();
}

}  // namespace tolvern
