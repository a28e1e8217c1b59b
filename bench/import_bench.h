#pragma once
// The CSV import row: 10,000 rows into a large Parts book against writing
// the same records to the end of its file with one flush.

#include <QDir>

#include "bench/measure.h"

namespace tolvern::bench {

// `bookRecords` records in the book (100,000, or fewer where the disk has no
// room); the book lives in `folder`, which the row leaves empty.
void benchImport(Table& table, const QDir& folder, int bookRecords, int runs);

// The most memory an import of 100,000 rows holds at once, against four
// times the CSV file and a fixed 64 MiB (the goal). The folder is left empty.
void benchImportMemory(Table& table, const QDir& folder);

}  // namespace tolvern::bench
