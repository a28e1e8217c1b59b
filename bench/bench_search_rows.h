#pragma once
// The rows of the Search and Print windows over list files of 1,000 to
// 1,000,000 lines, each against the machine's own way with the same file.

#include <QDir>

#include "bench/measure.h"

namespace tolvern::bench {

// Makes the list files under `folder`, measures every row into the table and
// removes the files again. `runs` is the least number of runs of a row.
void searchRows(Table& table, const QDir& folder, int runs);

}  // namespace tolvern::bench
