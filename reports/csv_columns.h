#pragma once
// The columns of a book's CSV file: its fields in the order the form reads,
// each under the caption a user knows it by.

#include <QString>
#include <string_view>
#include <vector>

#include "engine/book_definition.h"

namespace tolvern {

struct CsvColumn {
    std::string_view member;
    QString header;
};

// Every field of the book once, left to right and top to bottom as the
// window shows them; captions without their colon, told apart where two
// fields share one ("Address 1", "Supplier Telephone").
std::vector<CsvColumn> csvColumns(const BookDefinition& def);

}  // namespace tolvern
