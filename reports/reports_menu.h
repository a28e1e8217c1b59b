#pragma once
// The frame's Reports menu: the reorder report, the print preview of the
// active book's current record and the CSV export of the active book.

#include <functional>
#include <optional>

#include "gui/app_context.h"

class QMdiArea;
class QMenu;

namespace tolvern {

class BookWindow;

// The reorder report window, `frmReorder`, and the machine reliability
// window, `frmReliability`, at most once like every window.
void registerReportWindows(AppContext& ctx);

// Binds the menu's items `mnureorder`, `mnupreview`, `mnuexport` and
// `mnuimport`. Those that act on a book are enabled only while a book is the
// frame's current child window.
void connectReportsMenu(AppContext& ctx, QMdiArea* area, QMenu* menu);

// The book window that is the frame's current child window, if any.
BookWindow* activeBook(QMdiArea* area);

// Opens the reorder report, or brings it to the front with fresh figures.
void openReorderReport(AppContext& ctx);
// Opens the machine reliability report, or brings it to the front with fresh figures.
void openReliabilityReport(AppContext& ctx);
// Shows Qt's print preview of the book's current record (window-modal).
void previewRecord(AppContext& ctx, BookWindow& book);
// Asks for a file name and writes the book's records to it as CSV; says
// how many were written, or that the file could not be written.
void exportBookToCsv(AppContext& ctx, BookWindow& book);

// Asks for a CSV file and adds its rows to the book: a mapping dialog where
// the headers do not all match, a preview of what is added and refused,
// then one atomic write; says how many were added and refused and offers to
// save the refused rows.
void importCsvIntoBook(AppContext& ctx, BookWindow& book);

// "12 records exported to parts.csv", and a word on the formula guard's
// apostrophes where the export put any.
QString exportedMessage(int count, const QString& one, const QString& many, const QString& target,
                        int guarded);
// Writes an export to target; where that fails, says why (the plain reason of
// a failed write, else that the file could not be written) and gives false.
bool writeExport(Platform& platform, const QString& target, const std::function<void()>& write);

// Asks where to save an export with a save dialog. Adds the suffix when the
// name has none, refuses a book's data file, and asks before replacing a
// file. None when the user cancels. The filter is the suffix's files unless given.
std::optional<QString> askExportTarget(AppContext& ctx, const QString& title, const QString& suffix,
                                       const QString& startName, const QString& filter = {});
// The same, asked through the platform of the window that exports.
std::optional<QString> askExportTarget(AppContext& ctx, Platform& platform, const QString& title,
                                       const QString& suffix, const QString& startName,
                                       const QString& filter = {});

}  // namespace tolvern
