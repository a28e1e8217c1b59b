#pragma once
// The six books' rules without their windows, one row each, for tests that
// run the same case over every book.

#include "books/book_table.h"

namespace tolvern::test {

using BookCase = BookKind;
inline const std::array<BookKind, 6>& kBooks = bookTable();

}  // namespace tolvern::test
