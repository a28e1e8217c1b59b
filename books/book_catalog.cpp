#include "books/book_catalog.h"

#include "books/parts_book.h"

namespace tolvern {

const std::vector<BookEntry>& bookCatalog() {
    static const std::vector<BookEntry> catalog = {
        {&partsDefinition, &createPartsWindow},
    };
    return catalog;
}

}  // namespace tolvern
