#pragma once
// The six books as the frame knows them: how to make each one's window.

#include <vector>

#include "books/book_table.h"
#include "books/book_window.h"
#include "gui/app_context.h"

namespace tolvern {

using BookWindowFactory = BookWindow* (*)(Platform&, FileSystem&, const QDir&);

struct BookEntry {
    const BookDefinition& (*definition)();
    BookWindowFactory create;
};

// Every book with its window, in the order of the book table.
const std::vector<BookEntry>& bookCatalog();

// Makes the window of one book (its form built, its engine loaded).
template <class W>
BookWindow* createBookWindow(Platform& platform, FileSystem& fs, const QDir& folder) {
    auto* w = new W(platform, fs, folder);
    w->build();
    return w;
}

extern const BookWindowFactory createPartsWindow;
extern const BookWindowFactory createAddressWindow;
extern const BookWindowFactory createWorkOrdersWindow;
extern const BookWindowFactory createScratchPadWindow;
extern const BookWindowFactory createPurchaseOrdersWindow;
extern const BookWindowFactory createMachineRecordsWindow;

// Registers each book's window with the frame's registry.
void registerBookWindows(AppContext& ctx);

}  // namespace tolvern
