#pragma once
// The six books as the frame knows them: how to make each one's window.

#include "books/book_window.h"
#include "gui/app_context.h"

#include <vector>

namespace tolvern {

using BookWindowFactory = BookWindow* (*)(Platform&, FileSystem&, const QDir&);

struct BookEntry {
    const BookDefinition& (*definition)();
    BookWindowFactory create;
};

// Every book that has been built, in the frame's order.
const std::vector<BookEntry>& bookCatalog();

// Makes the window of one book (its form built, its engine loaded).
BookWindow* createPartsWindow(Platform& platform, FileSystem& fs, const QDir& folder);
BookWindow* createAddressWindow(Platform& platform, FileSystem& fs, const QDir& folder);
BookWindow* createWorkOrdersWindow(Platform& platform, FileSystem& fs, const QDir& folder);
BookWindow* createScratchPadWindow(Platform& platform, FileSystem& fs, const QDir& folder);
BookWindow* createPurchaseOrdersWindow(Platform& platform, FileSystem& fs, const QDir& folder);
BookWindow* createMachineRecordsWindow(Platform& platform, FileSystem& fs, const QDir& folder);

// Registers each book's window with the frame's registry.
void registerBookWindows(AppContext& ctx);

}  // namespace tolvern
