#pragma once
// The machine reliability report and Find in All Books against what the
// machine does with the same files at all.

#include <QDir>

#include "bench/measure.h"

namespace tolvern::bench {

// The reliability window, shown, reading `repairs` repair records (written
// here to the folder's "record.dat") against reading those records'
// members once; adds its row.
void benchReliabilityReport(Table& table, const QDir& folder, int repairs, int runs);

// Find in All Books over `parts` parts and `others` records of each other
// book (written here): the first hits against 50 ms, the whole search
// against `LC_ALL=C grep -c -i -F` over the same six files; adds the rows.
void benchFindAll(Table& table, const QDir& folder, int parts, int others, int runs);

}  // namespace tolvern::bench
