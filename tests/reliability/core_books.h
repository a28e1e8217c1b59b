#pragma once
// The six books' rules without their windows, one row each, for tests that
// run the same case over every book.

#include "books/address_book.h"
#include "books/machine_records_book.h"
#include "books/parts_book.h"
#include "books/purchase_orders_book.h"
#include "books/scratch_pad_book.h"
#include "books/work_orders_book.h"

#include <memory>

namespace tolvern::test {

using MakeBook = std::unique_ptr<BookEngine> (*)(BookForm&, Platform&, FileSystem&, const QDir&);

template <class Book>
std::unique_ptr<BookEngine> makeBook(BookForm& form, Platform& platform, FileSystem& fs,
                                     const QDir& folder) {
    return std::make_unique<Book>(form, platform, fs, folder);
}

struct BookCase {
    const char* name;
    const BookDefinition& (*definition)();
    MakeBook make;
};

inline const BookCase kBooks[] = {
    {"Parts", &partsDefinition, &makeBook<PartsBook>},
    {"Address", &addressDefinition, &makeBook<AddressBook>},
    {"PurchaseOrders", &purchaseOrdersDefinition, &makeBook<PurchaseOrdersBook>},
    {"MachineRecords", &machineRecordsDefinition, &makeBook<MachineRecordsBook>},
    {"WorkOrders", &workOrdersDefinition, &makeBook<WorkOrdersBook>},
    {"ScratchPad", &scratchPadDefinition, &makeBook<ScratchPadBook>},
};

}  // namespace tolvern::test
