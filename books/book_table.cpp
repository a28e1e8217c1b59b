/*
 * Holds the one fixed table that ties each book's name to its definition and to the function that
 * makes its engine.
 */
#include "books/book_table.h"

#include "books/address_book.h"
#include "books/machine_records_book.h"
#include "books/parts_book.h"
#include "books/purchase_orders_book.h"
#include "books/scratch_pad_book.h"
#include "books/work_orders_book.h"

namespace tolvern {

const std::array<BookKind, 6>& bookTable() {
    // The order of rows matters: bookCatalog() matches its windows to them by index, so Address is
    // at 1 in both.
    static const std::array<BookKind, 6> table = {{
        {"Parts", &partsDefinition, &makeBook<PartsBook>},
        {"Address", &addressDefinition, &makeBook<AddressBook>},
        {"PurchaseOrders", &purchaseOrdersDefinition, &makeBook<PurchaseOrdersBook>},
        {"MachineRecords", &machineRecordsDefinition, &makeBook<MachineRecordsBook>},
        {"WorkOrders", &workOrdersDefinition, &makeBook<WorkOrdersBook>},
        {"ScratchPad", &scratchPadDefinition, &makeBook<ScratchPadBook>},
    }};
    return table;
}

}  // namespace tolvern
