/*
 * Ties the reports menu to what it starts: two report windows, the preview of a record, and the
 * export and import of a book as CSV. connectReportsMenu() wires the actions, which look up the
 * book in front through activeBook() when they run. Paths for saving come from askExportTarget(),
 * which turns down the files of the books, and the CSV files are written through writeExport(),
 * which makes a message of a FileError. An import reads, maps, checks and previews the rows before
 * its last step changes the book, inside the engine's changeFiles().
 */
#include "reports/reports_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "books/book_catalog.h"
#include "engine/attempt.h"
#include "engine/book_files.h"
#include "engine/write_failure.h"
#include "gui/busy_cursor.h"
#include "gui/read_only.h"
#include "platform/long_work.h"
#include "platform/qt/user_settings.h"
#include "platform/window_platform.h"
#include "reports/csv_export.h"
#include "reports/csv_import.h"
#include "reports/import_dialogs.h"
#include "reports/reliability_window.h"
#include "reports/reorder_window.h"
#include "store/same_file.h"

namespace tolvern {
namespace {

// Registration and the open functions below must use the same names, so both take them from here.
const QString kReorderForm = QStringLiteral("frmReorder");
const QString kReliabilityForm = QStringLiteral("frmReliability");
constexpr int kCriticalOk = 16;  // OK with the critical icon

}  // namespace

// The factories keep a reference to `ctx`, which has to be alive whenever the registry calls them.
void registerReportWindows(AppContext& ctx) {
    // Inside the frame like the books, so a part opened from it comes to the
    // front and the report is one click away in the Window menu.
    ctx.registry.add(kReorderForm, WindowRegistry::Kind::Child,
                     [&ctx] { return new ReorderWindow(ctx); });
    ctx.registry.add(kReliabilityForm, WindowRegistry::Kind::Child,
                     [&ctx] { return new ReliabilityWindow(ctx); });
}

BookWindow* activeBook(QMdiArea* area) {
    // The current child stays current while another top-level window has the focus.
    QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr;
    // With a report window in front the cast gives null, as does having no window at all, so
    // callers need one test.
    return sub ? qobject_cast<BookWindow*>(sub->widget()) : nullptr;
}

// Finds the actions by object name under `menu`. With `menu` as their context the connections end
// when it is destroyed; `ctx` and `area` are held by reference and pointer and must last as long.
void connectReportsMenu(AppContext& ctx, QMdiArea* area, QMenu* menu) {
    auto* reorder = menu->findChild<QAction*>(QStringLiteral("mnureorder"));
    auto* preview = menu->findChild<QAction*>(QStringLiteral("mnupreview"));
    auto* exportCsv = menu->findChild<QAction*>(QStringLiteral("mnuexport"));
    auto* importCsv = menu->findChild<QAction*>(QStringLiteral("mnuimport"));
    // Without these three nothing is connected; the import and reliability items are optional and
    // tested on their own.
    if (!reorder || !preview || !exportCsv) return;
    if (importCsv) {
        QObject::connect(importCsv, &QAction::triggered, menu, [&ctx, area] {
            if (BookWindow* book = activeBook(area)) importCsvIntoBook(ctx, *book);
        });
    }
    QObject::connect(reorder, &QAction::triggered, menu, [&ctx] { openReorderReport(ctx); });
    if (auto* reliability = menu->findChild<QAction*>(QStringLiteral("mnureliability")))
        QObject::connect(reliability, &QAction::triggered, menu,
                         [&ctx] { openReliabilityReport(ctx); });
    QObject::connect(preview, &QAction::triggered, menu, [&ctx, area] {
        if (BookWindow* book = activeBook(area)) previewRecord(ctx, *book);
    });
    QObject::connect(exportCsv, &QAction::triggered, menu, [&ctx, area] {
        if (BookWindow* book = activeBook(area)) exportBookToCsv(ctx, *book);
    });
    // Import needs a book in front and files that may be written; preview and export need just the
    // book. The setEnabled() for import comes last, so it settles the state whatever the calls
    // before it did.
    auto update = [&ctx, area, preview, exportCsv, importCsv] {
        const bool onBook = activeBook(area) != nullptr;
        preview->setEnabled(onBook);
        exportCsv->setEnabled(onBook);
        if (importCsv && ctx.fs.readOnly()) offInReadOnly(importCsv);
        if (importCsv && !ctx.fs.readOnly()) onForWriting(importCsv);
        if (importCsv) importCsv->setEnabled(onBook && !ctx.fs.readOnly());
    };
    QObject::connect(menu, &QMenu::aboutToShow, menu, update);
    // Keeps the actions right while the menu is closed too; the direct call below sets them before
    // the first signal comes.
    QObject::connect(area, &QMdiArea::subWindowActivated, menu, update);
    update();
}

void openReorderReport(AppContext& ctx) {
    // Looked up before open(), since afterwards a window just made could not be told from one
    // already there.
    const bool wasOpen = ctx.registry.window(kReorderForm) != nullptr;
    auto* report = qobject_cast<ReorderWindow*>(ctx.registry.open(kReorderForm));
    // Asked for again, it shows the figures of now.
    if (report && wasOpen) report->refresh();
}

// Goes the same way as openReorderReport(): a window already there is refreshed, a new one is left
// as it was made.
void openReliabilityReport(AppContext& ctx) {
    const bool wasOpen = ctx.registry.window(kReliabilityForm) != nullptr;
    auto* report = qobject_cast<ReliabilityWindow*>(ctx.registry.open(kReliabilityForm));
    if (report && wasOpen) report->refresh();
}

void previewRecord(AppContext& ctx, BookWindow& book) {
    const QString caption = book.definition().caption;
    // The callback has its own copy of the caption, so it does not depend on this function's
    // locals when it runs.
    ctx.platform.preview(book.engine().printOut(), caption, [&ctx, caption](QObject* preview) {
        // The questions of askExportTarget() go through a platform made for the preview instead of
        // through ctx.platform.
        WindowPlatform asking(ctx.platform, preview);
        return askExportTarget(ctx, asking, QStringLiteral("Save PDF"), QStringLiteral("pdf"),
                               ctx.folder.filePath(caption + QStringLiteral(".pdf")));
    });
}

namespace {

// Says so where an import into the book was cut short and still stands: its
// files are read only once the book has taken it back.
bool refusedWhileImportStands(AppContext& ctx, const BookDefinition& def) {
    // Empty lets the caller go on; set, it is both the answer and the text of the message.
    std::optional<QString> why;
    attempt([&] { why = interruptedImportRefusal(ctx.fs, ctx.folder, {&def}); });
    if (why) ctx.platform.messageBox(*why, style::kExclamation, kAppTitle);
    return bool(why);
}

}  // namespace

void exportBookToCsv(AppContext& ctx, BookWindow& book) {
    const BookDefinition& def = book.definition();
    if (refusedWhileImportStands(ctx, def)) return;
    const auto target =
        askExportTarget(ctx, QStringLiteral("Export Book to CSV"), QStringLiteral("csv"),
                        ctx.folder.filePath(def.caption + QStringLiteral(".csv")));
    if (!target) return;
    CsvExportResult result;
    // Made by the first progress call, which brings the number of records. It stands outside the
    // lambda so that one dialog serves the later calls as well.
    std::optional<LongWork> work;
    const bool written = writeExport(ctx.platform, *target, [&] {
        result = exportBookCsv(
            ctx.fs, def, book.engine().filePath(def.dataFile), *target, [&](int record, int count) {
                if (!work)
                    work.emplace(ctx.platform, QStringLiteral("Exporting the records"), count);
                work->step(record);
            });
    });
    work.reset();  // the dialog gone before the message
    // `result` is filled inside the lambda, so its counts are used only when the lambda ran to its
    // end.
    if (written)
        ctx.platform.messageBox(exportedMessage(result.records, QStringLiteral("record"),
                                                QStringLiteral("records"), *target, result.guarded),
                                style::kInformation, kAppTitle);
}

// True means `write` returned, and the caller then shows its own success message. A FileError is
// reported here and gives false; other exceptions pass through to the caller.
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

// With 3 records and 1 guarded field the text reads "3 records exported to Book.csv", then "1
// field beginning with ... has an apostrophe in front". A `guarded` of 0 leaves out the second
// part.
QString exportedMessage(int count, const QString& one, const QString& many, const QString& target,
                        int guarded) {
    // The last two texts go in through one arg() call, which fills both in a single pass, so a
    // "%3" inside one of them is not taken for a place to fill.
    QString text = QStringLiteral("%1 %2 exported to %3")
                       .arg(count)
                       .arg(count == 1 ? one : many, QFileInfo(target).fileName());
    if (guarded > 0) {
        text += QStringLiteral(
                    "\r\n\r\n%1 beginning with =, +, -, @, a tab or a line break %2 an "
                    "apostrophe in front, so that a spreadsheet shows %3 as text and does not "
                    "run %3 as a formula.")
                    .arg(guarded == 1 ? QStringLiteral("1 field")
                                      : QStringLiteral("%1 fields").arg(guarded),
                         guarded == 1 ? QStringLiteral("has") : QStringLiteral("have"),
                         guarded == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    }
    return text;
}

namespace {

// Used both from the preview dialog and after the import, so it works from the plan and the header
// and changes neither. The 0 for guarded fields keeps apostrophes out of the message.
void saveRefusedRows(AppContext& ctx, const BookDefinition& def, const CsvTable& table,
                     const ImportPlan& plan) {
    const auto target =
        askExportTarget(ctx, QStringLiteral("Save Refused Rows"), QStringLiteral("csv"),
                        ctx.folder.filePath(def.caption + QStringLiteral(" - refused.csv")));
    if (!target) return;
    if (writeExport(ctx.platform, *target,
                    [&] { writeRefusedRows(ctx.fs, table.header, plan, *target); }))
        ctx.platform.messageBox(exportedMessage(plan.refusedCount(), QStringLiteral("refused row"),
                                                QStringLiteral("refused rows"), *target, 0),
                                style::kInformation, kAppTitle);
}

// Plain words for a failed step, for the message that says nothing was imported.
QString failureReason(const FileError& e) {
    // The kinds below are looked at only when writeFailureReason() gives an empty text. The result
    // is a clause without a full stop, as the caller sets it into a sentence.
    const QString why = writeFailureReason(e.kind());
    if (!why.isEmpty()) return why;
    switch (e.kind()) {
        case FileErrorKind::NotReady:
            return QStringLiteral("the disk is not ready");
        case FileErrorKind::NotFound:
            return QStringLiteral("a file or folder is missing");
        default:
            return QStringLiteral("the disk reported an error");
    }
}

// Import has its own remembered folder, apart from the "export" and "pdf" ones of
// askExportTarget().
const QString kImportKind = QStringLiteral("import");

}  // namespace

// The order matters: a standing import is refused first, then come reading, mapping, checking and
// the preview, and applyImport() writes last. A refusal or Cancel at an earlier step therefore
// returns with nothing imported.
void importCsvIntoBook(AppContext& ctx, BookWindow& book) {
    if (ctx.fs.readOnly()) return;  // the menu item is off
    const BookDefinition& def = book.definition();
    if (refusedWhileImportStands(ctx, def)) return;
    const auto source =
        ctx.platform.openFileDialog(QStringLiteral("Import CSV into Book"),
                                    QStringLiteral("CSV files|*.csv"), startFolder(kImportKind));
    if (!source || source->isEmpty()) return;
    const QString path = ctx.folder.absoluteFilePath(*source);
    // Remembered before the file is read, so the folder is kept even if the file turns out to be
    // unusable.
    rememberFolder(kImportKind, path);
    // Declared outside the try because both are needed later: the keys for the check, the table up
    // to the saving of refused rows.
    std::optional<PoolTask<BookKeys>> keys;
    CsvTable table;
    try {
        // Read whole into memory: far more rows than any book is meant to
        // take in at once would only exhaust it.
        constexpr qint64 kLargestFile = qint64(256) << 20;
        // The limit is 256 x 1024 x 1024 = 268,435,456 bytes, and a file of exactly that size is
        // still taken.
        if (ctx.fs.length(path) > kLargestFile) {
            ctx.platform.messageBox(QStringLiteral("%1 is larger than 256 MB: too large to import "
                                                   "at once. Split it into smaller files.")
                                        .arg(QFileInfo(path).fileName()),
                                    style::kExclamation, kAppTitle);
            return;
        }
        BusyCursor busy;
        // Started before the CSV is read and collected by keys->get() at the check, so the two
        // readings can overlap.
        keys = readBookKeysAhead(ctx.fs, def, book.engine().filePath(def.dataFile));
        // A large file shows its progress while it is read, and below while
        // it is checked; the dialog goes before any message.
        std::optional<LongWork> reading;
        table = readCsvFile(ctx.fs, path, [&](qint64 done, qint64 total) {
            if (!reading) reading.emplace(ctx.platform, QStringLiteral("Reading the file"), total);
            reading->step(done);
        });
    } catch (const FileError&) {
        // Leaving the try block has already destroyed the progress dialog and the busy cursor.
        ctx.platform.messageBox(QStringLiteral("The file could not be read:\r\n") + path,
                                style::kExclamation, kAppTitle);
        return;
    }
    // Told before the test for emptiness: a table with a problem may lack rows too, and "no rows"
    // would hide the reason.
    if (!table.problem.isEmpty()) {
        ctx.platform.messageBox(QFileInfo(path).fileName() + QStringLiteral(": ") + table.problem,
                                style::kExclamation, kAppTitle);
        return;
    }
    if (table.header.isEmpty() || table.rows.empty()) {
        ctx.platform.messageBox(
            QStringLiteral("%1 holds no rows to import.").arg(QFileInfo(path).fileName()),
            style::kExclamation, kAppTitle);
        return;
    }
    if (const auto why = importColumnsRefusal(table.header, QFileInfo(path).fileName())) {
        ctx.platform.messageBox(*why, style::kExclamation, kAppTitle);
        return;
    }
    const std::vector<CsvColumn> columns = csvColumns(def);
    // A first match by the header texts. It stands if no column is left unrecognised; otherwise
    // the dialog starts from it and its answer replaces it.
    std::vector<int> mapping = mapByHeader(columns, table.header);
    // Asked only about what it does not recognise.
    if (const QStringList unknown = unrecognisedColumns(mapping, table.header);
        !unknown.isEmpty()) {
        ImportMappingDialog dialog(columns, table, mapping, unknown, ctx.frame);
        if (dialog.exec() != QDialog::Accepted) return;
        mapping = dialog.mapping();
    }
    ImportPlan plan;
    try {
        BusyCursor busy;
        std::optional<LongWork> checking;
        // With keys->get() inside this try, a FileError from it leads to the message about the
        // book, not the one about the CSV file.
        plan = planImport(def, table, mapping, keys->get(), [&](qint64 done, qint64 total) {
            if (!checking)
                checking.emplace(ctx.platform, QStringLiteral("Checking the rows"), total);
            checking->step(done);
        });
    } catch (const FileError&) {
        ctx.platform.messageBox(
            QStringLiteral("The book's records could not be read, so nothing was imported."),
            style::kExclamation, kAppTitle);
        return;
    }
    {
        // The callback refers to locals of this function, which outlive the dialog. The braces end
        // the dialog before the progress of the import is shown.
        ImportPreviewDialog preview(
            plan, def, [&] { saveRefusedRows(ctx, def, table, plan); }, ctx.frame);
        if (preview.exec() != QDialog::Accepted) return;
    }
    ImportResult result;
    try {
        // Tens of thousands of rows take seconds: the progress dialog, as
        // Delete and the export show it.
        LongWork work(ctx.platform, QStringLiteral("Importing the records"), plan.addedCount());
        BookEngine& engine = book.engine();
        // The writing runs inside a callback of the open book's own engine, which gets
        // result.firstRecord back. `result` is captured by reference because the summary needs it
        // afterwards.
        engine.changeFiles([&] {
            result = applyImport(
                ctx.fs, ctx.folder, def, plan,
                [&engine](const BookForm& f) { return engine.listLinesFor(f); },
                [&](int written) { work.step(written); });
            return result.firstRecord;
        });
    } catch (const FileError& e) {
        ctx.platform.messageBox(
            QStringLiteral("The records were not imported: %1. The book is as it was.")
                .arg(failureReason(e)),
            kCriticalOk, kAppTitle);
        return;
    }
    const QString done = importSummary(result.added, plan.refusedCount(), true);
    if (plan.refusedCount() == 0) {
        ctx.platform.messageBox(done, style::kInformation, kAppTitle);
        return;
    }
    // The plan ends with this function, so this is the last chance to save the refused rows.
    const Button answer = ctx.platform.messageBox(
        done + QStringLiteral("\r\n\r\nSave the refused rows with the reason for each?"),
        style::kQuestionYesNo, kAppTitle);
    if (answer == Button::Yes) saveRefusedRows(ctx, def, table, plan);
}

std::optional<QString> askExportTarget(AppContext& ctx, const QString& title, const QString& suffix,
                                       const QString& startName, const QString& filter) {
    return askExportTarget(ctx, ctx.platform, title, suffix, startName, filter);
}

// Gives an absolute path, or none if the user cancels, picks a book's file or declines to replace
// an existing one. Only the file name of `startName` counts; the folder is the one remembered for
// the kind.
std::optional<QString> askExportTarget(AppContext& ctx, Platform& platform, const QString& title,
                                       const QString& suffix, const QString& startName,
                                       const QString& filter) {
    const QString pattern = QStringLiteral("*.") + suffix;
    // In the folder the user last saved this kind in, never the program's
    // own (hidden for an installed copy).
    const QString kind = suffix == u"pdf" ? QStringLiteral("pdf") : QStringLiteral("export");
    // An empty filter is built from the suffix: "csv" gives "CSV files|*.csv".
    const auto chosen = platform.saveFileDialog(
        title, filter.isEmpty() ? suffix.toUpper() + QStringLiteral(" files|") + pattern : filter,
        QDir(startFolder(kind)).filePath(QFileInfo(startName).fileName()));
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    QString target = *chosen;
    // "stock" becomes "stock.csv", while "stock.txt" stays as typed. This has to come before the
    // checks below, which must see the final name.
    if (QFileInfo(target).suffix().isEmpty()) target += u'.' + suffix;
    target = ctx.folder.absoluteFilePath(target);
    rememberFolder(kind, target);
    // An export must never overwrite a book's records.
    for (const BookEntry& entry : bookCatalog()) {
        const BookDefinition& def = entry.definition();
        // Covers the books of the whole catalog, not just the one being exported, and their temp
        // files as well as their data files.
        for (const QString& name : {def.dataFile, def.tempFile}) {
            if (!sameFile(ctx.fs, target, ctx.folder.filePath(name))) continue;
            platform.messageBox(
                QStringLiteral("\"%1\" holds the records of a book. Choose another name.")
                    .arg(name),
                style::kExclamation, kAppTitle);
            return std::nullopt;
        }
    }
    // Asked here because the suffix may have been added after the dialog closed: "stock" can be
    // free where "stock.csv" is not.
    if (ctx.fs.exists(target)) {
        const Button b =
            platform.messageBox(QStringLiteral("%1 already exists.\r\nDo you want to replace it?")
                                    .arg(QFileInfo(target).fileName()),
                                style::kQuestionYesNo, title);
        if (b != Button::Yes) return std::nullopt;
    }
    return target;
}

}  // namespace tolvern
