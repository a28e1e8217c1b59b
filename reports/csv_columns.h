#pragma once
// The columns of a book's CSV file, as its definition gives them.

#include <QString>
#include <string_view>
#include <vector>

#include "engine/book_definition.h"

namespace tolvern {

// The book's own columns (BookDefinition::csvColumns), or for a book that
// gives none its fields in save order under their captions.
std::vector<CsvColumn> csvColumns(const BookDefinition& def);

}  // namespace tolvern
