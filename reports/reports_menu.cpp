#include "reports/reports_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "books/book_catalog.h"
#include "reports/csv_export.h"
#include "reports/reorder_window.h"
#include "store/same_file.h"
#include "store/write_failure.h"

namespace tolvern {
namespace {

const QString kReorderForm = QStringLiteral("frmReorder");

}  // namespace

void registerReportWindows(AppContext& ctx) {
    // Inside the frame like the books, so a part opened from it comes to the
    // front and the report is one click away in the Window menu.
    ctx.registry.add(kReorderForm, WindowRegistry::Kind::Child,
                     [&ctx] { return new ReorderWindow(ctx); });
}

BookWindow* activeBook(QMdiArea* area) {
    // The current child stays current while another top-level window has the focus.
    QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr;
    return sub ? qobject_cast<BookWindow*>(sub->widget()) : nullptr;
}

void connectReportsMenu(AppContext& ctx, QMdiArea* area, QMenu* menu) {
    auto* reorder = menu->findChild<QAction*>(QStringLiteral("mnureorder"));
    auto* preview = menu->findChild<QAction*>(QStringLiteral("mnupreview"));
    auto* exportCsv = menu->findChild<QAction*>(QStringLiteral("mnuexport"));
    if (!reorder || !preview || !exportCsv) return;
    QObject::connect(reorder, &QAction::triggered, menu, [&ctx] { openReorderReport(ctx); });
    QObject::connect(preview, &QAction::triggered, menu, [&ctx, area] {
        if (BookWindow* book = activeBook(area)) previewRecord(ctx, *book);
    });
    QObject::connect(exportCsv, &QAction::triggered, menu, [&ctx, area] {
        if (BookWindow* book = activeBook(area)) exportBookToCsv(ctx, *book);
    });
    auto update = [area, preview, exportCsv] {
        const bool onBook = activeBook(area) != nullptr;
        preview->setEnabled(onBook);
        exportCsv->setEnabled(onBook);
    };
    QObject::connect(menu, &QMenu::aboutToShow, menu, update);
    QObject::connect(area, &QMdiArea::subWindowActivated, menu, update);
    update();
}

void openReorderReport(AppContext& ctx) {
    const bool wasOpen = ctx.registry.window(kReorderForm) != nullptr;
    auto* report = qobject_cast<ReorderWindow*>(ctx.registry.open(kReorderForm));
    // Asked for again, it shows the figures of now.
    if (report && wasOpen) report->refresh();
}

void previewRecord(AppContext& ctx, BookWindow& book) {
    const QString caption = book.definition().caption;
    ctx.platform.preview(book.engine().printOut(), caption, [&ctx, caption] {
        return askExportTarget(ctx, QStringLiteral("Save PDF"), QStringLiteral("pdf"),
                               ctx.folder.filePath(caption + QStringLiteral(".pdf")));
    });
}

void exportBookToCsv(AppContext& ctx, BookWindow& book) {
    const BookDefinition& def = book.definition();
    const auto target =
        askExportTarget(ctx, QStringLiteral("Export Book to CSV"), QStringLiteral("csv"),
                        ctx.folder.filePath(def.caption + QStringLiteral(".csv")));
    if (!target) return;
    int rows = 0;
    if (writeExport(ctx.platform, *target, [&] {
            rows = exportBookCsv(ctx.fs, def, book.engine().filePath(def.dataFile), *target);
        }))
        ctx.platform.messageBox(QStringLiteral("%1 exported to %2")
                                    .arg(rows == 1 ? QStringLiteral("1 record")
                                                   : QStringLiteral("%1 records").arg(rows),
                                         QFileInfo(*target).fileName()),
                                style::kInformation, kAppTitle);
}

bool writeExport(Platform& platform, const QString& target, const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const FileError& e) {
        const QString notDone =
            QStringLiteral("The export to %1 was not made").arg(QFileInfo(target).fileName());
        if (!reportWriteFailure(platform, notDone, e))
            platform.messageBox(QStringLiteral("The file could not be written:\r\n") + target,
                                style::kExclamation, kAppTitle);
    }
    return false;
}

std::optional<QString> askExportTarget(AppContext& ctx, const QString& title, const QString& suffix,
                                       const QString& startName) {
    const QString pattern = QStringLiteral("*.") + suffix;
    const auto chosen = ctx.platform.saveFileDialog(
        title, suffix.toUpper() + QStringLiteral(" files|") + pattern, startName);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    QString target = *chosen;
    if (QFileInfo(target).suffix().isEmpty()) target += u'.' + suffix;
    target = ctx.folder.absoluteFilePath(target);
    // An export must never overwrite a book's records.
    for (const BookEntry& entry : bookCatalog()) {
        const BookDefinition& def = entry.definition();
        for (const QString& name : {def.dataFile, def.tempFile}) {
            if (!sameFile(target, ctx.folder.filePath(name))) continue;
            ctx.platform.messageBox(
                QStringLiteral("\"%1\" holds the records of a book. Choose another name.")
                    .arg(name),
                style::kExclamation, kAppTitle);
            return std::nullopt;
        }
    }
    if (QFileInfo::exists(target)) {
        const Button b = ctx.platform.messageBox(
            QStringLiteral("%1 already exists.\r\nDo you want to replace it?")
                .arg(QFileInfo(target).fileName()),
            style::kQuestionYesNo, title);
        if (b != Button::Yes) return std::nullopt;
    }
    return target;
}

}  // namespace tolvern
