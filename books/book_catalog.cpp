/*
 * Joins each row of the book table to its window factory, then registers the pairs with the frame
 * as functions that make a window when called.
 */
#include "books/book_catalog.h"

namespace tolvern {

const std::vector<BookEntry>& bookCatalog() {
    static const std::vector<BookEntry> catalog = [] {
        // The windows in the table's order.
        const BookWindowFactory windows[] = {
            createPartsWindow,          createAddressWindow,    createPurchaseOrdersWindow,
            createMachineRecordsWindow, createWorkOrdersWindow, createScratchPadWindow,
        };
        std::vector<BookEntry> entries;
        // Paired by index alone: windows needs one entry for each table row, in the same order.
        for (std::size_t i = 0; i < bookTable().size(); ++i)
            entries.push_back({bookTable()[i].definition, windows[i]});
        return entries;
    }();
    return catalog;
}

void registerBookWindows(AppContext& ctx) {
    for (const BookEntry& book : bookCatalog()) {
        const BookWindowFactory create = book.create;
        const BookDefinition& def = book.definition();
        // The function keeps a reference to ctx, which must outlive it; create is copied.
        ctx.registry.add(
            def.formName, WindowRegistry::Kind::Child,
            [&ctx, create] { return create(ctx.platform, ctx.fs, ctx.folder); }, def.topDivisor);
    }
}

}  // namespace tolvern
