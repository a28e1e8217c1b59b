#include "books/book_catalog.h"

#include "books/address_book.h"
#include "books/machine_records_book.h"
#include "books/parts_book.h"
#include "books/purchase_orders_book.h"
#include "books/scratch_pad_book.h"
#include "books/work_orders_book.h"

namespace tolvern {

const std::vector<BookEntry>& bookCatalog() {
    static const std::vector<BookEntry> catalog = {
        {&partsDefinition, &createPartsWindow},
        {&addressDefinition, &createAddressWindow},
        {&purchaseOrdersDefinition, &createPurchaseOrdersWindow},
        {&machineRecordsDefinition, &createMachineRecordsWindow},
        {&workOrdersDefinition, &createWorkOrdersWindow},
        {&scratchPadDefinition, &createScratchPadWindow},
    };
    return catalog;
}

void registerBookWindows(AppContext& ctx) {
    for (const BookEntry& book : bookCatalog()) {
        const BookWindowFactory create = book.create;
        ctx.registry.add(book.definition().formName, WindowRegistry::Kind::Child,
                         [&ctx, create] { return create(ctx.platform, ctx.fs, ctx.folder); });
    }
}

}  // namespace tolvern
