#include "books/book_catalog.h"

#include "books/machine_records_book.h"
#include "books/parts_book.h"
#include "books/purchase_orders_book.h"

namespace tolvern {

const std::vector<BookEntry>& bookCatalog() {
    static const std::vector<BookEntry> catalog = {
        {&partsDefinition, &createPartsWindow},
        {&purchaseOrdersDefinition, &createPurchaseOrdersWindow},
        {&machineRecordsDefinition, &createMachineRecordsWindow},
    };
    return catalog;
}

}  // namespace tolvern
